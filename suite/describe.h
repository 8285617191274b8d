// A program's row of the program table as JSON (`PROGRAM --describe`): its
// dialogue, settings, files, pauses, options, cost model and version. Tools
// build their own table of the programs from these descriptions.
#pragma once

#include <string>

#include "core/json_text.h"
#include "suite/catalog.h"

namespace suite {

std::string describe(const Program& program);

using json_text::json_string;

}  // namespace suite
