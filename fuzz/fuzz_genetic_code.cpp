// The genetic code table reader: the scan of "ugc.dat", the numbering and
// the refusals of tables without a defined number for every codon.
#include <cstdint>
#include <string>

#include "core/genetic_code.h"
#include "core/record.h"
#include "harness.h"

namespace {
constexpr int kUnit = 11;  // where the reader opens the table
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::start();
  rec::close(kUnit);
  fuzz::put_file("ugc.dat", data, size);
  fuzz::run_guarded([] {
    gc::CodonTable ugcmat;
    gc::AminoNumbers ugcnummat{};
    std::string gcfilename;
    gc::read_genetic_code(ugcmat, ugcnummat, gcfilename, gc::GcName::FixedUgc);
  });
  return 0;
}
