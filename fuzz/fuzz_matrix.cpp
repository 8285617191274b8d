// The distance matrix reader: 400 reals in one free-form read, and the
// refusal of a matrix that leaves values undefined.
#include <cstdint>

#include "core/matrix.h"
#include "core/record.h"
#include "harness.h"

namespace {
constexpr int kUnit = 13;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::start();
  rec::close(kUnit);
  fuzz::put_file("plomadnewdist.dat", data, size);
  fuzz::run_guarded([] {
    mat::DistanceMatrix m{};
    mat::load_matrix(m, "plomadnewdist.dat", kUnit);
    (void)mat::matrix_max(m);
  });
  return 0;
}
