// The whole program table: every family's rows in the order of the suite's
// names (suite::program_names). For the users that need all programs at
// once (the tests, the manual pages, the cost driver); a program links only
// its own family's rows (suite/families.h).
#pragma once

#include <string_view>
#include <vector>

#include "suite/catalog.h"

namespace suite {

const std::vector<Program>& programs();
// The row of the program called `name`; nullptr when there is none.
const Program* find(std::string_view name);

}  // namespace suite
