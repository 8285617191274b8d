// ran1 and ran2: reference deviates, restarts, bounds, discard; the keystroke count.
#include <sstream>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <ostream>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "algo/random.h"
#include "support/run_program.h"

namespace {

using algo::Generator;

std::vector<float> draws(Generator& gen, std::int32_t& idum, int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(gen(idum));
  return v;
}

struct SequenceCase {
  const char* name;
  Generator::Kind kind;
  std::int32_t seed;
  std::vector<float> expected;  // the floats nearest these decimals
  std::int32_t idum_after;      // 0: not checked
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class GeneratorSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(GeneratorSequence, GivesTheReferenceDeviatesExactly) {
  const SequenceCase& c = GetParam();
  Generator gen(c.kind);
  std::int32_t idum = c.seed;
  const std::vector<float> got = draws(gen, idum, static_cast<int>(c.expected.size()));
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.expected[i]) << "deviate " << i + 1;
  if (c.idum_after != 0) {
    EXPECT_EQ(idum, c.idum_after);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reference, GeneratorSequence,
    ::testing::Values(
        SequenceCase{"ran1_seed0", Generator::Kind::Ran1, 0,
                     {0.415999353f, 0.091964893f, 0.75641048f, 0.52970022f, 0.930436492f}, 1399125485},
        // A positive seed before the table was ever filled starts from 1, as seed 0 does.
        SequenceCase{"ran1_seed5_fresh", Generator::Kind::Ran1, 5,
                     {0.415999353f, 0.091964893f, 0.75641048f, 0.52970022f, 0.930436492f}, 1399125485},
        // -5 restarts from 5: another sequence.
        SequenceCase{"ran1_seed_minus5", Generator::Kind::Ran1, -5,
                     {0.172860548f, 0.680409431f, 0.917078257f}, 1317056024},
        SequenceCase{"ran2_seed0", Generator::Kind::Ran2, 0,
                     {0.2853809f, 0.253358185f, 0.093468532f, 0.608496904f, 0.903420269f}, 1776642162},
        // Every non-positive seed restarts ran2 from 1.
        SequenceCase{"ran2_seed_minus5", Generator::Kind::Ran2, -5,
                     {0.2853809f, 0.253358185f, 0.093468532f, 0.608496904f, 0.903420269f}, 1776642162}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ran1, ANonPositiveSeedRestartsInTheMiddleOfARun) {
  Generator gen(Generator::Kind::Ran1);
  std::int32_t idum = 0;
  draws(gen, idum, 100);
  idum = -5;
  EXPECT_EQ(draws(gen, idum, 3), (std::vector<float>{0.172860548f, 0.680409431f, 0.917078257f}));
  // A positive seed once the table is filled is simply the state of the next
  // Schrage step: 5 * 16807.
  idum = 5;
  gen(idum);
  EXPECT_EQ(idum, 84035);
}

TEST(Ran1, ReachesBothEndsOfItsRange) {
  // Seeds whose first deviate comes from table entries 2147483646 and 1: the
  // first rounds to 1.0 in single precision and is capped below it.
  struct Case {
    std::int32_t seed;
    float expected;
  };
  for (const Case c : {Case{-1198190221, 1.0f - 0x1p-23f}, Case{-1696170621, 0x1p-31f}}) {
    Generator gen(Generator::Kind::Ran1);
    std::int32_t idum = c.seed;
    EXPECT_EQ(gen(idum), c.expected) << c.seed;
  }
}

TEST(Generators, DeviatesStayStrictlyBetweenZeroAndOne) {
  for (const auto kind : {Generator::Kind::Ran1, Generator::Kind::Ran2}) {
    Generator gen(kind);
    std::int32_t idum = 0;
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 2000000; ++i) {
      const float x = gen(idum);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    EXPECT_GE(lo, 0x1p-31f);
    EXPECT_LE(hi, 1.0f - 0x1p-23f);
    EXPECT_LT(lo, 1.0e-5f);  // the whole range is used
    EXPECT_GT(hi, 0.99999f);
  }
}

TEST(Generators, DiscardEqualsThatManyDraws) {
  for (const auto kind : {Generator::Kind::Ran1, Generator::Kind::Ran2}) {
    for (const std::int32_t start : {0, -7}) {
      for (const std::uint64_t n : {0ull, 1ull, 2ull, 33ull, 100000ull}) {
        Generator a(kind), b(kind);
        std::int32_t ia = start, ib = start;
        a.discard(ia, n);
        for (std::uint64_t i = 0; i < n; ++i) b(ib);
        EXPECT_EQ(ia, ib) << n;
        EXPECT_EQ(draws(a, ia, 40), draws(b, ib, 40)) << "n = " << n << ", seed " << start;
        // ... and in the middle of a run
        a.discard(ia, n);
        for (std::uint64_t i = 0; i < n; ++i) b(ib);
        EXPECT_EQ(draws(a, ia, 40), draws(b, ib, 40)) << "n = " << n << " later";
      }
    }
  }
}

// The cases are one table shared with the companion tool's count of draws
// (tests/data/keystroke_draws.tsv: the text's bytes in hexadecimal, the draws).
TEST(KeyseedDraws, CountsCharactersOneSevenThreeAndFour) {
  std::istringstream table(testsupport::read_file(testsupport::test_data("keystroke_draws.tsv")));
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    const std::size_t tab2 = line.find('\t', tab + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    std::string text;
    for (std::size_t k = 0; k + 1 < tab; k += 2) text += static_cast<char>(std::stoi(line.substr(k, 2), nullptr, 16));
    const std::uint64_t draws = std::stoull(line.substr(tab + 1, tab2 - tab - 1));
    EXPECT_EQ(algo::keyseed_draws(text), draws) << line.substr(tab2 + 1);
  }
}

// ------------------------------------------------ keystroke seeding --

// The generator after `draws` draws from a fresh start with seed 0: the next
// deviate's bits and the seed, as the driver writes them.
std::string after_draws(Generator::Kind kind, std::uint64_t draws) {
  Generator gen(kind);
  std::int32_t seed = 0;
  gen.discard(seed, draws);
  const float x = gen(seed);
  return " bits:  " + std::to_string(std::bit_cast<std::int32_t>(x)) + " seed:  " + std::to_string(seed) + "\n";
}

constexpr const char* kPrompt = " Enter sequence of random keystrokes (at least 8 chars)\n";
constexpr const char* kDone = " Random number generator initialised\n";

struct SeedCase {
  const char* name;
  std::string answers;  // the driver's mode line, then the keystrokes
  Generator::Kind kind;
  bool prompt;
  std::uint64_t draws;
};

void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

class Keyseed : public ::testing::TestWithParam<SeedCase> {};

TEST_P(Keyseed, PromptsReadsAndAdvancesTheGenerator) {
  const SeedCase& c = GetParam();
  testsupport::TempDir dir;
  const auto r = testsupport::run_program("optdriver", dir.path(), c.answers);
  EXPECT_EQ(r.out, std::string(c.prompt ? kPrompt : "") + kDone + after_draws(c.kind, c.draws));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Keyseed,
    ::testing::Values(
        SeedCase{"eight_characters", "keyseed1\n!#$%&*()\n", Generator::Kind::Ran1, true, 33ull * 40 * 36 * 37},
        SeedCase{"longer_answer_cut_to_eight", "keyseed1\n!#$%&*()*+-.\n", Generator::Kind::Ran1, true,
                 33ull * 40 * 36 * 37},
        // Fewer than 7 characters: character 7 is a blank (32).
        SeedCase{"six_characters", "keyseed1\n!!#$!!\n", Generator::Kind::Ran1, true, 33ull * 32 * 35 * 36},
        // Quoted, the answer may hold blanks, which count 32.
        SeedCase{"quoted_with_blanks", "keyseed1\n'! ! !!!!'\n", Generator::Kind::Ran1, true,
                 33ull * 33 * 33 * 32},
        // A null answer leaves eight blanks.
        SeedCase{"null_answer", "keyseed1\n,\n", Generator::Kind::Ran1, true, 32ull * 32 * 32 * 32},
        // A character of code 0: no draw at all, so the next draw is the
        // first of the sequence (0.415999353).
        SeedCase{"code_zero_no_draw", std::string("keyseed1\n!!\0!!!!!\n", 17), Generator::Kind::Ran1, true,
                 0},
        SeedCase{"ran2", "keyseed2\n!#$%&*()\n", Generator::Kind::Ran2, true, 33ull * 40 * 36 * 37},
        // The fixed-text form: no prompt, no read, the same closing record.
        SeedCase{"fixed_text", "keytext\n!#$%&*()\n", Generator::Kind::Ran1, false, 33ull * 40 * 36 * 37},
        // Past 2^24 draws the seeding goes in slices: the state runs on as in one discard.
        SeedCase{"many_slices_ran1", "keytext\nkelvo3ma\n", Generator::Kind::Ran1, false, 107ull * 109 * 108 * 118},
        SeedCase{"many_slices_ran2", "keyseed2\nabcdefgh\n", Generator::Kind::Ran2, true, 97ull * 103 * 99 * 100}),
    [](const auto& info) { return std::string(info.param.name); });

// The seeding itself, without prompt or record: the caller hears of every
// slice of 2^24 draws before it is drawn, and the state afterwards is that of
// one discard of all the draws.
struct SliceCase {
  const char* name;
  std::string_view text;
  std::vector<std::uint64_t> heard;  // the draws done when each slice starts
};

void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.name; }

class KeyseedSlices : public ::testing::TestWithParam<SliceCase> {};

TEST_P(KeyseedSlices, ReportsEachSliceAndEndsInTheStateOfOneDiscard) {
  const SliceCase& c = GetParam();
  for (const Generator::Kind kind : {Generator::Kind::Ran1, Generator::Kind::Ran2}) {
    Generator gen(kind);
    algo::Ambsa ambsa;
    std::vector<std::uint64_t> heard;
    algo::draw_keyseed(gen, ambsa, c.text, [&heard](std::uint64_t done) { heard.push_back(done); });
    EXPECT_EQ(heard, c.heard);

    Generator ref(kind);
    std::int32_t seed = 0;
    ref.discard(seed, algo::keyseed_draws(c.text));
    EXPECT_EQ(ambsa.seed, seed);
    EXPECT_EQ(std::bit_cast<std::int32_t>(gen(ambsa.seed)), std::bit_cast<std::int32_t>(ref(seed)));
  }
}

constexpr std::uint64_t kSlice = std::uint64_t{1} << 24;

INSTANTIATE_TEST_SUITE_P(
    Texts, KeyseedSlices,
    ::testing::Values(
        // A character of code 0: no draw, so nothing to report.
        SliceCase{"no_draw", std::string_view("!!\0!!!!!", 8), {}},
        SliceCase{"one_slice", "!#$%&*()", {0}},
        // 107 * 109 * 108 * 118 = 148633272 draws: eight whole slices and a part.
        SliceCase{"nine_slices", "kelvo3ma",
                  {0, kSlice, 2 * kSlice, 3 * kSlice, 4 * kSlice, 5 * kSlice, 6 * kSlice, 7 * kSlice, 8 * kSlice}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Keyseed, EndOfInputIsTheFatalRecordDiagnostic) {
  testsupport::TempDir dir;
  const auto r = testsupport::run_program("optdriver", dir.path(), "keyseed1\n");
  EXPECT_EQ(r.out, kPrompt);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "list in: end of file");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
