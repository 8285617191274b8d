// Nucleotide bit codes, codon bit strings and the flip table.
#include <gtest/gtest.h>

#include <string>

#include "core/bitcode.h"
#include "support/codons.h"

namespace {

using testsupport::codon;

// Reads the bit string stored for one codon: the first 3 × width characters of its row, one code
// per position, so 6 characters for two-bit codings and 9 for three-bit ones.
std::string bits_text(const bits::CodonBits& fmat, const char* c) {
  return std::string(fmat.bits[codon(c)].data(), 3 * fmat.width);
}

// Builds the codon bit strings afresh for the coding and compares codons a and b under the
// coding's own flip sense; the flip string has the same 3 × width length as a codon's bit string.
std::string flip_text(const bits::Coding& coding, const char* a, const char* b) {
  const auto fmat = bits::build_codon_bits(coding);
  return std::string(bits::flip_string(fmat, coding.sense, codon(a), codon(b)).data(), 3 * fmat.width);
}

// The standard code's stop codons only matter for skipping here.
gc::AminoNumbers all_sense_but(std::initializer_list<const char*> stops) {
  // Each codon starts as sense (1); only the named codons become -1, the value the stop-pair
  // checks below treat as a stop.
  gc::AminoNumbers n;
  n.fill(1);
  for (const char* s : stops) n[codon(s)] = -1;
  return n;
}

TEST(CodonBits, CodesOfTheThreeBasesInPositionOrder) {
  const auto fmat = bits::build_codon_bits(bits::codings::counting_order(false));
  // Under counting order T, C, A, G take 00, 01, 10, 11 at each position, so ATG reads 10, 00, 11
  // from left to right.
  EXPECT_EQ(bits_text(fmat, "TTT"), "000000");
  EXPECT_EQ(bits_text(fmat, "GGG"), "111111");
  EXPECT_EQ(bits_text(fmat, "CTT"), "010000");
  EXPECT_EQ(bits_text(fmat, "ATG"), "100011");

  // Each position takes its own code in the per-position codings.
  const auto a = bits::build_codon_bits(bits::codings::shared_ag());
  // In shared_ag the codes differ by position: C is 10 at position 1, A is 11 at position 2 and G
  // is 11 at position 3, giving 10 11 11.
  EXPECT_EQ(bits_text(a, "CAG"), "101111");
  EXPECT_EQ(bits_text(a, "GCA"), "010110");
  const auto nine = bits::build_codon_bits(bits::codings::nine_bit_xor(false));
  // Three-bit codes T 001, C 010 and G 111 give 001 010 111 for TCG.
  EXPECT_EQ(bits_text(nine, "TCG"), "001010111");
}

TEST(FlipString, Examples) {
  struct Case {
    const char* what;
    bits::Coding coding;
    const char* first;
    const char* second;
    const char* flip;
  };
  // Xor codings set a character where the two codes differ; complement codings set it where they
  // agree. So identical codons give all ones under complement_flip, and TTT against TTC differs
  // only in the third pair (T 00, C 11), giving 11 11 00.
  const Case cases[] = {
      {"third position T to G", bits::codings::counting_order(false), "TTT", "TTG", "000011"},
      {"first position T to A", bits::codings::counting_order(false), "TTT", "ATT", "100000"},
      {"C to A flips both bits", bits::codings::counting_order(false), "CTT", "ATT", "110000"},
      {"identical codons", bits::codings::counting_order(false), "GAC", "GAC", "000000"},
      {"three positions", bits::codings::counting_order(false), "TTT", "GGG", "111111"},
      {"A and G share 11 at position 2", bits::codings::shared_ag(), "TAT", "TGT", "000000"},
      {"annealfit6a T to A at position 2", bits::codings::shared_ag(), "TAT", "TTT", "001100"},
      {"complement, identical", bits::codings::complement_flip(), "TTT", "TTT", "111111"},
      {"complement, T to C", bits::codings::complement_flip(), "TTT", "TTC", "111100"},
      {"nine bits, T to G", bits::codings::nine_bit_xor(false), "TTT", "TTG", "000000110"},
      {"nine bits complement", bits::codings::nine_bit_complement(), "TTT", "TTG", "111111001"},
      {"C and A share 00 at position 3", bits::codings::shared_ca(), "TTC", "TTA", "000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(flip_text(c.coding, c.first, c.second), c.flip) << c.what;
}

TEST(FlipString, OnlyTheCharacterOneIsASetBit) {
  // Codes from a bit-code list may hold anything; blanks and '*' are clear bits.
  const auto coding = bits::make_coding({"1*", "**", "0 ", "11"}, {"00", "01", "10", "11"},
                                        {"00", "01", "10", "11"}, bits::FlipSense::Xor, false);
  // Position 1 reads "1*" as 10 and "**" as 00, so T to C flips only the first character; "**"
  // against "0 " are both clear, and "0 " against "11" flips both.
  EXPECT_EQ(flip_text(coding, "TTT", "CTT"), "100000");
  EXPECT_EQ(flip_text(coding, "CTT", "ATT"), "000000");
  EXPECT_EQ(flip_text(coding, "ATT", "GTT"), "110000");
}

TEST(MakeCoding, CodesAreCutOrBlankPaddedToTheWidth) {
  // Here the width comes out as 2, so T's one-character code "0" is padded with a blank, and each
  // T adds "0 " to a codon's bit string.
  const auto c = bits::make_uniform_coding({"0", "01", "10", "11"}, bits::FlipSense::Xor, false);
  EXPECT_EQ(c.width, 2);
  EXPECT_EQ(std::string(c.codes[0][0].data(), 2), "0 ");
  const auto fmat = bits::build_codon_bits(c);
  EXPECT_EQ(bits_text(fmat, "TTC"), "0 0 01");
}

TEST(FlipTable, MaskBitNIsCharacterNOfTheFlipString) {
  const bits::Coding codings[] = {bits::codings::counting_order(false), bits::codings::shared_ag(),
                                  bits::codings::shared_ca(), bits::codings::complement_flip(),
                                  bits::codings::nine_bit_complement(), bits::codings::nine_bit_xor(false)};
  // With no stop codon, skipping has nothing to act on, so the masks must match the flip strings
  // even for codings that ask for stop pairs to be skipped.
  const auto numbers = all_sense_but({});
  for (const auto& coding : codings) {
    const auto fmat = bits::build_codon_bits(coding);
    const auto table = bits::build_flip_table(fmat, coding.sense, coding.skip_stop_pairs, numbers);
    // Nine-bit codings need 9 mask bits, which still fit the 16-bit mask.
    ASSERT_EQ(table.nbits, 3 * coding.width);
    bits::for_each_codon_pair([&](const bits::CodonPair& pair) {
      const auto [i1, j1, k1, i2, j2, k2] = pair;
      const int c1 = pair.first(), c2 = pair.second();
      const auto f = bits::flip_string(fmat, coding.sense, c1, c2);
      // Character n of the flip string maps to bit n of the mask, so character 0 is the lowest
      // bit: "100000" gives mask 1 and "000011" gives 16 + 32 = 48.
      std::uint16_t mask = 0;
      for (int n = 0; n < table.nbits; ++n)
        if (f[n] == '1') mask = static_cast<std::uint16_t>(mask | (1u << n));
      ASSERT_EQ(table.mask[bits::pair_index(i1, j1, k1, i2, j2, k2)], mask);
      // The first codon of a pair is the low part of the index: pair (c1, c2) sits at c1 + 64 ×
      // c2.
      ASSERT_EQ(bits::pair_index(i1, j1, k1, i2, j2, k2), c1 + 64 * c2);
    });
  }
}

TEST(FlipTable, PairsWithAStopCodonAreSkippedOnlyWhereTheCodingSaysSo) {
  const auto numbers = all_sense_but({"TAA", "TAG", "TGA"});
  // Under XOR only identical codons have an all-zero flip string; skipped
  // entries hold 0.
  const auto coding = bits::codings::counting_order(true);
  const auto fmat = bits::build_codon_bits(coding);
  // The skip flag is passed in explicitly, so the two tables come from the same coding and differ
  // only by that flag.
  const auto skipped = bits::build_flip_table(fmat, coding.sense, true, numbers);
  const auto built = bits::build_flip_table(fmat, coding.sense, false, numbers);
  EXPECT_TRUE(skipped.stop_pairs_skipped);
  EXPECT_FALSE(built.stop_pairs_skipped);
  int differing = 0;
  for (int c1 = 0; c1 < 64; ++c1)
    for (int c2 = 0; c2 < 64; ++c2) {
      const int at = c1 + 64 * c2;
      // A pair counts as a stop pair when either codon is marked -1.
      const bool stop = numbers[c1] == -1 || numbers[c2] == -1;
      if (stop) {
        EXPECT_EQ(skipped.mask[at], 0);
        // Counts the stop pairs that the unskipped table fills with a nonzero mask; under XOR only
        // identical codons give zero.
        differing += built.mask[at] != 0;
      } else {
        EXPECT_EQ(skipped.mask[at], built.mask[at]);
      }
    }
  // 4096 pairs minus 3721 sense-to-sense pairs leaves 375 pairs with a stop codon, and 372 of them
  // have a nonzero mask.
  EXPECT_EQ(differing, 64 * 64 - 61 * 61 - 3);  // TAA, TAG and TGA each paired with itself
}

// Checks that each program's coding holds the expected per-position codes, flip sense and
// stop-pair skipping; each row lists the four codes in T, C, A, G order, with semicolons between
// positions.
TEST(Codings, EveryProgramsCodes) {
  struct Row {
    const char* program;
    bits::Coding coding;
    const char* codes;  // T C A G at positions 1, 2, 3
    bits::FlipSense sense;
    bool skipped;
  };
  using bits::FlipSense;
  namespace c = bits::codings;
  const Row rows[] = {
      {"annealfit6s", c::shared_ca(), "00 01 11 10;01 00 00 10;01 00 00 10", FlipSense::Xor, true},
      {"annealfit6a", c::shared_ag(), "00 10 11 01;00 01 11 11;00 01 10 11", FlipSense::Xor, false},
      {"annealtune", c::counting_order(true), "00 01 10 11;00 01 10 11;00 01 10 11", FlipSense::Xor, true},
      {"annealfit6b", c::counting_order(false), "00 01 10 11;00 01 10 11;00 01 10 11", FlipSense::Xor, false},
      {"annealfit6c", c::counting_order(false), "00 01 10 11;00 01 10 11;00 01 10 11", FlipSense::Xor, false},
      {"annealfit6d", c::counting_order(false), "00 01 10 11;00 01 10 11;00 01 10 11", FlipSense::Xor, false},
      {"weighprobe", c::counting_order(false), "00 01 10 11;00 01 10 11;00 01 10 11", FlipSense::Xor, false},
      {"annealfit6x", c::complement_flip(), "00 11 01 10;00 11 01 10;00 11 01 10", FlipSense::Complement, true},
      {"stepweigh6", c::counting_order(false), "00 01 10 11;00 01 10 11;00 01 10 11", FlipSense::Xor, false},
      {"annealfit9x", c::nine_bit_complement(), "001 010 100 111;001 010 100 111;001 010 100 111",
       FlipSense::Complement, true},
      {"stepweigh9", c::nine_bit_xor(false), "001 010 100 111;001 010 100 111;001 010 100 111", FlipSense::Xor,
       false},
      {"annealfit9", c::nine_bit_xor(true), "001 010 100 111;001 010 100 111;001 010 100 111", FlipSense::Xor,
       true},
  };
  for (const Row& r : rows) {
    std::string codes;
    for (int p = 0; p < 3; ++p) {
      for (int b = 0; b < 4; ++b) {
        // Each code is read as exactly width characters, so any padding blanks would show in the
        // compared text.
        codes += std::string(r.coding.codes[p][b].data(), r.coding.width);
        if (b < 3) codes += ' ';
      }
      if (p < 2) codes += ';';
    }
    EXPECT_EQ(codes, r.codes) << r.program;
    EXPECT_EQ(r.coding.sense, r.sense) << r.program;
    EXPECT_EQ(r.coding.skip_stop_pairs, r.skipped) << r.program;
  }
}

}  // namespace
