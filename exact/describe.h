// exactfit's row as JSON (`exactfit --describe`), in the shape of the other
// programs' descriptions: its options, settings, files and version, and the
// programs whose cost forms it fits.
#pragma once

#include <string>

namespace exact {

std::string describe();

}  // namespace exact
