// The bit-code list reader: entries of twelve 2-character codes, one free-form
// read each, then the check of every label as a file name.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/bitcodelist.h"
#include "core/record.h"
#include "harness.h"

namespace {
constexpr int kUnit = 12;
constexpr int kEntries = 4;
constexpr std::array<std::string_view, 3> kFixedNames = {"bclist.dat", "ugc.dat", "allbcscores.out"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::start();
  rec::close(kUnit);
  fuzz::put_file("bclist.dat", data, size);
  fuzz::run_guarded([] {
    bcl::BitCodeList list(kEntries);
    list.read("bclist.dat", kUnit);
    bcl::check_labels(list.entries(), bcl::Label::Full24, "bclist.dat", kFixedNames);
    for (const bcl::Entry& e : list.entries()) (void)bcl::label(e, bcl::Label::Short16);
  });
  return 0;
}
