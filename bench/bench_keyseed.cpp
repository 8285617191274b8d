// Keystroke seeding: the draws of the answer "abcdefgh" (97 * 103 * 99 * 100
// = 98,910,900 of them, no console I/O) through Generator::discard, beside a
// bare loop of the same Schrage step and table exchange written out here.
// Seeding should stay within 1.2 times the bare loop's time per draw.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "algo/random.h"

namespace {

const std::uint64_t kDraws = algo::keyseed_draws("abcdefgh");

void BM_KeyseedRan1(benchmark::State& state) {
  for (auto _ : state) {
    algo::Generator gen(algo::Generator::Kind::Ran1);
    algo::Ambsa ambsa;
    gen.discard(ambsa.seed, kDraws);
    benchmark::DoNotOptimize(ambsa.seed);
  }
  state.counters["draws_per_second"] =
      benchmark::Counter(static_cast<double>(kDraws), benchmark::Counter::kIsIterationInvariantRate);
}

// ran1's step and exchange with nothing around them: x <- 16807 x mod
// (2^31 - 1) by Schrage's factorisation, then the shuffle-table swap.
void BM_BareLoopRan1(benchmark::State& state) {
  for (auto _ : state) {
    std::array<std::int32_t, 32> iv{};
    std::int32_t x = 1;
    for (int j = 39; j >= 0; --j) {
      const std::int32_t k = x / 127773;
      x = 16807 * (x - k * 127773) - 2836 * k;
      if (x < 0) x += 2147483647;
      if (j < 32) iv[j] = x;
    }
    std::int32_t iy = iv[0];
    for (std::uint64_t n = 0; n < kDraws; ++n) {
      const std::int32_t k = x / 127773;
      x = 16807 * (x - k * 127773) - 2836 * k;
      if (x < 0) x += 2147483647;
      const std::int32_t j = iy / 67108864;
      iy = iv[j];
      iv[j] = x;
    }
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(iy);
    benchmark::DoNotOptimize(iv);
  }
  state.counters["draws_per_second"] =
      benchmark::Counter(static_cast<double>(kDraws), benchmark::Counter::kIsIterationInvariantRate);
}

// The tuner seeds ran2: two Schrage steps per draw.
void BM_KeyseedRan2(benchmark::State& state) {
  for (auto _ : state) {
    algo::Generator gen(algo::Generator::Kind::Ran2);
    algo::Ambsa ambsa;
    gen.discard(ambsa.seed, kDraws);
    benchmark::DoNotOptimize(ambsa.seed);
  }
  state.counters["draws_per_second"] =
      benchmark::Counter(static_cast<double>(kDraws), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BareLoopRan2(benchmark::State& state) {
  for (auto _ : state) {
    std::array<std::int32_t, 32> iv{};
    std::int32_t x = 1, x2 = 1;
    for (int j = 39; j >= 0; --j) {
      const std::int32_t k = x / 53668;
      x = 40014 * (x - k * 53668) - 12211 * k;
      if (x < 0) x += 2147483563;
      if (j < 32) iv[j] = x;
    }
    std::int32_t iy = iv[0];
    for (std::uint64_t n = 0; n < kDraws; ++n) {
      std::int32_t k = x / 53668;
      x = 40014 * (x - k * 53668) - 12211 * k;
      if (x < 0) x += 2147483563;
      k = x2 / 52774;
      x2 = 40692 * (x2 - k * 52774) - 3791 * k;
      if (x2 < 0) x2 += 2147483399;
      const std::int32_t j = iy / 67108862;
      iy = iv[j] - x2;
      iv[j] = x;
      if (iy < 1) iy += 2147483562;
    }
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(iy);
    benchmark::DoNotOptimize(iv);
  }
  state.counters["draws_per_second"] =
      benchmark::Counter(static_cast<double>(kDraws), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_KeyseedRan1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoopRan1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyseedRan2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoopRan2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
