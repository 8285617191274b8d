// A program's manual page (man(7) roff, section 1), made from its row of the
// program table: name, synopsis, description, the dialogue with the option
// of each prompt, the settings with their values, options, files, exit
// status and an example. Written at build time for every program.
#pragma once

#include <string>

#include "suite/catalog.h"

namespace suite {

std::string man_page(const Program& program);

// A man page of a command whose text is its --help: the help text set as the
// page's description, verbatim.
std::string man_page_of_help(std::string_view name, std::string_view summary, std::string_view help);

// Text as roff: backslashes and hyphens escaped, a leading dot or quote kept literal.
std::string roff(std::string_view text);

}  // namespace suite
