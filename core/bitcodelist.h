// The bit-code list: a list of nucleotide codings, one 2-character code per
// (entry, nucleotide, codon position), as the list programs read and write it.
//
// File layout: one code per line, each line read by its own free-form read of
// one 2-character item (the first value on the line, bare or quoted; the rest
// of the line ignored; empty lines before a value skipped; a longer value cut
// to two characters, a shorter one blank-padded). An entry is twelve lines in
// nucleotide-major order: T at positions 1, 2, 3, then C, A and G. Entries
// follow one another with no separator and no count; a reader takes a fixed
// number of entries and reads all their codes. An entry whose first code (T at
// position 1) is "**" is a placeholder: readers pass over it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitcode.h"
#include "core/cost_form.h"
#include "core/genetic_code.h"

namespace bcl {

inline constexpr int kScoreEntries = 65536;   // entries read by the list scorer ("bclist.dat")
inline constexpr int kAnnealEntries = 40000;  // entries read by the batch annealer ("bclist4.dat")
inline constexpr int kTableEntries = 8152;    // table lines made into a list ("bitcodelist.prn")

using Code = std::array<char, 2>;

// One coding: codes[n][p] for nucleotide n (0..3 = T, C, A, G) at codon
// position p (0..2). Held by value: a list is one contiguous block.
struct Entry {
  std::array<std::array<Code, 3>, 4> codes{};

  std::string_view code(int n, int p) const { return {codes[n][p].data(), 2}; }
  bool placeholder() const { return codes[0][0][0] == '*' && codes[0][0][1] == '*'; }
};

// Entry labels: the codes position-major (T, C, A, G at position 1, then at
// position 2, ...). The short label covers positions 1 and 2 (16 characters),
// the full label all three (24 characters).
enum class Label : std::uint8_t { Short16, Full24 };

std::string label(const Entry& e, Label kind);

// The list programs open each entry's label as a file of the working
// directory (trailing blanks removed). Refuses the list (rec::reject: one
// line naming the entry number and the label, status 2) at the first entry,
// placeholders passed over, whose label is blank, holds a "/" or a NUL
// character, is "." or "..", or is one of `fixed_names` (the files the
// program reads or writes by fixed name). Called as soon as the list is read.
void check_labels(std::span<const Entry> entries, Label kind, std::string_view list_file,
                  std::span<const std::string_view> fixed_names);

// The entry's coding: 2-character codes, the flip sense and the stop-pair
// treatment of the program.
bits::Coding coding(const Entry& e, bits::FlipSense sense, bool skip_stop_pairs);

// Weight n (1-based) can change the cost only through the counted pairs that
// flip bit n. When none does (for XOR, when the four codes of the bit's codon
// position agree on it, or when the sense codons never differ there), the
// cost is the same whatever the weight.
bool weight_is_inert(const cost::Funk& funk, int n);

// A list of a fixed number of entries.
class BitCodeList {
 public:
  BitCodeList() = default;
  // count entries, every code blank until read.
  explicit BitCodeList(int count);

  int size() const { return static_cast<int>(entries_.size()); }
  const Entry& operator[](int i) const { return entries_[static_cast<std::size_t>(i)]; }
  Entry& operator[](int i) { return entries_[static_cast<std::size_t>(i)]; }
  std::span<const Entry> entries() const { return entries_; }

  // Opens the file on the unit, reads size() entries of twelve codes (each by
  // its own free-form read) and closes the file. A file that ends early ends
  // the program with the record diagnostic before anything else happens.
  void read(std::string_view filename, int unit);

  // Reads size() table lines from the unit, each by a formatted read "(24A)",
  // echoes each line on the console as a free-form record, and splits it into
  // its twelve codes (position-major, as the full label).
  void read_table(int unit);

  // Writes every entry as twelve free-form records of one code each,
  // nucleotide-major (the order read() takes).
  void write(int unit) const;

 private:
  std::vector<Entry> entries_;
};

// The three console records of an entry: for each codon position, the entry
// number, " ", and the codes of T, C, A and G at that position.
void write_position_records(std::int32_t number, const Entry& e);

// The fixed opening of a fitted entry: the position records, the label record
// and the file named by the label opened on unit 12 (the cost function's
// result file). Returns the label. The caller then reads the genetic code
// "ugc.dat" again and builds the flip table of the entry's coding.
std::string begin_entry(std::int32_t number, const Entry& e, Label kind);

// The result record of a fitted entry: label, " ", six weights each followed
// by " ", cost; layout "(A16,A1,6(F8.5,A1),F12.4)" for the short label,
// "(A24,...)" for the full one.
void write_result_record(int unit, std::string_view label, std::span<const float> weights, float cost);

}  // namespace bcl
