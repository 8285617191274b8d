// Genetic code table: reading the table file and numbering its codons.
//
// Codons are addressed by base indices (i, j, k) for the first, second and
// third position, bases in the order T, C, A, G (0..3); in every 64-entry
// array the codon's place is i + 4*j + 16*k (first base fastest).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/dialogue.h"

namespace gc {

inline constexpr int codon_index(int i, int j, int k) { return i + 4 * j + 16 * k; }
inline constexpr char kBaseLetters[4] = {'T', 'C', 'A', 'G'};

// 64 three-character amino-acid names ("ter" for a stop codon).
using CodonTable = std::array<std::string, 64>;
// 64 amino-acid numbers 1..20 (alphabetical order of the names), -1 for a stop.
using AminoNumbers = std::array<std::int32_t, 64>;

// The 20 names in numbering order ("ala" is 1, "val" is 20).
extern const std::array<const char*, 20> kAminoNames;

// The prompt for the table's file name, read as a 14-character field.
inline constexpr dialogue::Prompt kCodePrompt{
    .option = "code",
    .kind = dialogue::Kind::FileName,
    .reads = 1,
    .width = 14,
    .shown = "What file holds the Genetic Code you wish to use?",
    .meaning = "the genetic code table file",
    .member = "Workspace::gcfilename",
};
// The same prompt where the program reads "ugc.dat" without asking.
inline constexpr dialogue::Prompt kFixedCodePrompt{
    .shown = kCodePrompt.shown,
    .meaning = "shown; the program reads \"ugc.dat\"",
};

enum class GcName : std::uint8_t {
  Ask,       // prompt, then a free-form read of one 14-character answer
  FixedUgc,  // prompt shown, nothing read, the name "ugc.dat"
};

// Writes the prompt, obtains the file name, opens it on unit 11 (left open;
// a second call finds it open and re-reads it from where the last rewind left
// it) and fills all 64 names by the scanning procedure.
void readinugc(CodonTable& ugcmat, std::string& gcfilename, GcName mode, const dialogue::Answers& answers = {});

// Numbers the 64 names; a name matching none of the 21 leaves the entry as it was.
void convmat2num(const CodonTable& textmat, AminoNumbers& nummat);

// readinugc + convmat2num, and the suite's own rejection (status 2, before any
// result file is written) of a table with a missing codon, a codon whose name
// is none of the 21, or a codon line before the first block marker.
void read_genetic_code(CodonTable& ugcmat, AminoNumbers& ugcnummat, std::string& gcfilename,
                       GcName mode, const dialogue::Answers& answers = {});

// The same reading, checks and numbering for a table named by the caller: no
// prompt, nothing read from the console; unit 11 is closed afterwards.
void read_named_genetic_code(CodonTable& ugcmat, AminoNumbers& ugcnummat, std::string_view filename);

}  // namespace gc
