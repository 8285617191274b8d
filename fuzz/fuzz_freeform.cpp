// The free-form reader: records of reals, integers, character items and
// arrays, read until the input ends (the fatal record diagnostic).
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/record.h"
#include "harness.h"

namespace {
constexpr int kUnit = 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::start();
  rec::close(kUnit);
  fuzz::put_file("answers.dat", data, size);
  fuzz::run_guarded([] {
    rec::open(kUnit, "answers.dat");
    float r = 0.0f;
    std::int32_t i = 0;
    std::string s(14, ' ');
    std::array<float, 5> v{};
    for (int k = 0; k < 64; ++k) {
      rec::read(kUnit, r, i, rec::chars(s, 14));
      rec::read(kUnit, std::span<float>(v));
      rec::read(kUnit, rec::chars(s, 2));
    }
    rec::close(kUnit);
  });
  return 0;
}
