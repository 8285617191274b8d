// Writes the manual pages of the suite's programs into a directory, one
// NAME.1 per row of the program table and one for exactfit (from its help),
// at build time.
#include <cstdio>
#include <fstream>
#include <string>

#include "exact/options.h"
#include "suite/table.h"
#include "suite/manpage.h"

namespace {

bool write(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_manpages DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (const suite::Program& p : suite::programs()) {
    if (!write(dir + "/" + std::string(p.name) + ".1", suite::man_page(p))) return 2;
  }
  const std::string exactfit = suite::man_page_of_help(
      "exactfit", "the proven minimum of a program's cost form over all real weight vectors", exact::help_text());
  return write(dir + "/exactfit.1", exactfit) ? 0 : 2;
}
