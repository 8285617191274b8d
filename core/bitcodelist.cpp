/*
 * Keeps a list of entries, each holding a two-character code for every base at every codon
 * position. The list can be read from free-form records or from a 24-column table, and written
 * back in record order. An entry converts into a `bits::Coding` and into a label that also serves
 * as its result file's name. `check_labels` rejects labels unfit to be such a name. `begin_entry`
 * writes an entry's records and opens the result unit under its label, and `write_result_record`
 * then writes the weights and cost there. Entries index codes as [base][position], while a
 * `Coding` indexes them as [position][base].
 */
#include "core/bitcodelist.h"

#include <cassert>
#include <string>

#include "core/cost.h"
#include "core/record.h"
#include "core/units.h"

namespace bcl {

namespace {

// A fresh list holds blank codes, which `coding()` turns into clear bits.
constexpr Code kBlankCode = {' ', ' '};

}  // namespace

std::string label(const Entry& e, Label kind) {
  // The label runs position by position, four base codes each: positions 1–2 for `Short16`,
  // otherwise all three.
  const int positions = kind == Label::Short16 ? 2 : 3;
  std::string s;
  s.reserve(24);
  for (int p = 0; p < positions; ++p)
    for (int n = 0; n < 4; ++n) s.append(e.code(n, p));
  return s;
}

namespace {

// Why a label names no file of the working directory of its own, or nothing.
std::string_view label_fault(std::string_view name, std::span<const std::string_view> fixed_names) {
  // The checks run in a fixed order, and an empty result means the name is acceptable.
  if (name.empty()) return "which is blank";
  if (name.find('\0') != std::string_view::npos) return "which holds a NUL character";
  if (name.find('/') != std::string_view::npos) return "which holds a \"/\"";
  if (name == "." || name == "..") return "which names a directory";
  for (std::string_view fixed : fixed_names)
    if (name == fixed) return "which names a file the program reads or writes";
  return {};
}

}  // namespace

void check_labels(std::span<const Entry> entries, Label kind, std::string_view list_file,
                  std::span<const std::string_view> fixed_names) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Entries whose `placeholder()` is true are not checked. Trailing blanks are dropped before
    // the check, so an all-blank label counts as blank, and the entry number in the message is
    // 1-based.
    if (entries[i].placeholder()) continue;
    const std::string text = label(entries[i], kind);
    const std::string_view name = rec::without_trailing_blanks(text);
    const std::string_view fault = label_fault(name, fixed_names);
    if (fault.empty()) continue;
    rec::reject("bit-code list \"" + std::string(list_file) + "\": entry " + std::to_string(i + 1) +
                " has the label \"" + std::string(name) + "\", " + std::string(fault));
  }
}

bits::Coding coding(const Entry& e, bits::FlipSense sense, bool skip_stop_pairs) {
  bits::Coding c;
  c.width = 2;
  for (int p = 0; p < 3; ++p)
    for (int n = 0; n < 4; ++n) c.codes[p][n] = {e.codes[n][p][0], e.codes[n][p][1], '0'};
  c.sense = sense;
  c.skip_stop_pairs = skip_stop_pairs;
  return c;
}

// Weight n is 1-based and tests mask bit n-1. For example, n = 3 tests 0b100. When no kept pair
// sets that bit, the weight never enters any score.
bool weight_is_inert(const cost::Funk& funk, int n) {
  assert(n >= 1 && n <= funk.form().nweights);
  const auto bit = static_cast<std::uint16_t>(1u << (n - 1));
  for (const cost::CountedPair& pair : funk.pairs())
    if (pair.mask & bit) return false;
  return true;
}

BitCodeList::BitCodeList(int count) {
  Entry blank;
  for (auto& by_position : blank.codes) by_position.fill(kBlankCode);
  entries_.assign(static_cast<std::size_t>(count), blank);
}

// The loops go base by base, with the three positions within each base, which is the same order
// `write()` uses.
void BitCodeList::read(std::string_view filename, int unit) {
  rec::open(unit, filename);
  // One buffer for every read: a null value (a comma or a slash) leaves the
  // code as it stood, blanks in a fresh list.
  std::string buf;
  const std::array<rec::Target, 1> target{rec::Target(rec::chars(buf, 2))};
  for (Entry& e : entries_) {
    for (auto& by_position : e.codes) {
      for (Code& code : by_position) {
        // The buffer is preloaded with the current code, so a null value keeps it.
        buf.assign(code.data(), 2);
        rec::read_targets(unit, target);
        code = {buf[0], buf[1]};
      }
    }
  }
  rec::close(unit);
}

void BitCodeList::read_table(int unit) {
  std::string line;
  for (Entry& e : entries_) {
    // Each line is echoed to the output unit before it is padded. The padding to 24 blanks turns a
    // short line's missing codes into blank codes.
    rec::readf_chars(unit, "(24A)", line, 24);
    rec::write(rec::kOutUnit, line);
    line.resize(24, ' ');
    // The table is laid out position-major. For example, piece 5 gives p = 1 and n = 1, taking
    // columns 10–11 as base 1's code at position 2.
    for (int piece = 0; piece < 12; ++piece) {
      const int p = piece / 4;
      const int n = piece % 4;
      e.codes[n][p] = {line[2 * piece], line[2 * piece + 1]};
    }
  }
}

void BitCodeList::write(int unit) const {
  for (const Entry& e : entries_)
    for (int n = 0; n < 4; ++n)
      for (int p = 0; p < 3; ++p) rec::write(unit, e.code(n, p));
}

void write_position_records(std::int32_t number, const Entry& e) {
  // Writes one record per position, each holding the entry number and then its four base codes.
  for (int p = 0; p < 3; ++p)
    rec::write(rec::kOutUnit, number, " ", e.code(0, p), e.code(1, p), e.code(2, p), e.code(3, p));
}

std::string begin_entry(std::int32_t number, const Entry& e, Label kind) {
  write_position_records(number, e);
  std::string name = label(e, kind);
  rec::write(rec::kOutUnit, name);
  // The label is used as the file name exactly as built, with any trailing blanks.
  rec::open(units::kResult, name);
  return name;
}

void write_result_record(int unit, std::string_view label, std::span<const float> weights, float cost) {
  assert(weights.size() == 6);
  assert(label.size() == 16 || label.size() == 24);
  // The label's length picks the format. The 15 items are the label, six pairs of a blank and a
  // weight, then a blank and the cost.
  const std::string_view format =
      label.size() == 16 ? "(A16,A1,6(F8.5,A1),F12.4)" : "(A24,A1,6(F8.5,A1),F12.4)";
  const std::array<rec::Item, 15> items{label,      " ", weights[0], " ", weights[1], " ",
                                        weights[2], " ", weights[3], " ", weights[4], " ",
                                        weights[5], " ", cost};
  rec::writef_items(unit, format, items);
}

}  // namespace bcl
