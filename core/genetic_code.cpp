#include "core/genetic_code.h"

#include <optional>
#include <string_view>

#include "core/record.h"
#include "core/units.h"

namespace gc {

const std::array<const char*, 20> kAminoNames = {"ala", "arg", "asn", "asp", "cys", "gln", "glu",
                                                 "gly", "his", "ile", "leu", "lys", "met", "phe",
                                                 "pro", "ser", "thr", "trp", "tyr", "val"};

namespace {

constexpr int kTableUnit = units::kGeneticCode;
constexpr std::size_t kNameLength = kCodePrompt.width;
constexpr std::string_view kBlockMarker = " *  ";
constexpr std::string_view kEndMarker = " end";

std::string codon_text(int codon) {
  return {kBaseLetters[codon % 4], kBaseLetters[(codon / 4) % 4], kBaseLetters[codon / 16]};
}

// The number of a name, or nothing when it is none of the 21.
std::optional<std::int32_t> amino_number(std::string_view name) {
  for (std::size_t n = 0; n < kAminoNames.size(); ++n)
    if (name == kAminoNames[n]) return static_cast<std::int32_t>(n + 1);
  if (name == "ter") return -1;
  return std::nullopt;
}

// What the scan met that the table format does not provide for.
struct ScanFault {
  enum class Kind { None, Missing, BeforeFirstBlock };
  Kind kind = Kind::None;
  int codon = 0;
  int line = 0;  // BeforeFirstBlock: the codon's line, counted from 1 at the top of the file
};

// Fills the names by the scanning procedure: for each codon in turn (first
// base outermost, third base innermost) read lines from where the file stands
// until the codon's line or the end marker; a found codon rewinds the file.
// The current name carries over from one codon's scan to the next.
ScanFault scan_table(CodonTable& ugcmat) {
  std::string line(4, ' ');
  std::string name(3, ' ');
  bool marker_since_rewind = false;
  int lines_read = 0;  // since the last rewind, which is the top of the file
  ScanFault fault;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        const int codon = codon_index(i, j, k);
        const char want[3] = {kBaseLetters[i], kBaseLetters[j], kBaseLetters[k]};
        bool found = false;
        while (!found && line != kEndMarker) {
          rec::readf_chars(kTableUnit, "(4A)", line, 4);
          ++lines_read;
          if (line == kBlockMarker) {
            rec::readf_chars(kTableUnit, "(4A)", line, 4);
            ++lines_read;
            name = line.substr(1, 3);
            marker_since_rewind = true;
          }
          if (line[1] == want[0] && line[2] == want[1] && line[3] == want[2]) {
            ugcmat[codon] = name;
            found = true;
            if (!marker_since_rewind && fault.kind == ScanFault::Kind::None)
              fault = {ScanFault::Kind::BeforeFirstBlock, codon, lines_read};
            rec::rewind(kTableUnit);
            marker_since_rewind = false;
            lines_read = 0;
          }
        }
        if (!found && fault.kind == ScanFault::Kind::None) fault = {ScanFault::Kind::Missing, codon, 0};
      }
  return fault;
}

// A line meant as a block marker that is none: its first character other
// than a blank or a tab is '*', but its first four characters are not " *  "
// (text after " *", a tab or a second blank before the asterisk).
bool is_broken_marker(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '*' && line.substr(0, 4) != kBlockMarker;
}

// A line as the message shows it: trailing blanks and a carriage return
// dropped, a tab shown as \t.
std::string shown(std::string_view line) {
  std::string s;
  for (char ch : line) {
    if (ch == '\t')
      s += "\\t";
    else
      s += ch;
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// The message for a codon line met before any block marker. When a line
// above it was meant as a block marker but is none, that line is what is
// wrong: the file is read again from the top to find it.
std::string before_first_block(const std::string& where, const ScanFault& fault) {
  rec::rewind(kTableUnit);
  std::string line;
  for (int n = 1; n < fault.line; ++n) {
    rec::readf_chars(kTableUnit, "(80A)", line, 80);
    if (is_broken_marker(line))
      return where + "line " + std::to_string(n) + " \"" + shown(line) +
             "\" is no block marker (a block marker line holds \" *\" and nothing more), so codon " +
             codon_text(fault.codon) + " on line " + std::to_string(fault.line) +
             " stands before the first block marker";
  }
  return where + "codon " + codon_text(fault.codon) + " stands before the first block marker";
}

// The prompt, the file name (a 14-character field, blank-padded) and the
// opening on unit 11; a unit already open on the same file keeps its position.
void open_table(std::string& gcfilename, GcName mode, const dialogue::Answers& answers) {
  if (mode == GcName::FixedUgc) {
    dialogue::show(kFixedCodePrompt);
    gcfilename = "ugc.dat";
    gcfilename.resize(kNameLength, ' ');
  } else {
    gcfilename.resize(kNameLength, ' ');
    dialogue::ask(kCodePrompt, answers, rec::chars(gcfilename, kNameLength));
  }
  rec::open(kTableUnit, gcfilename);
}

}  // namespace

void readinugc(CodonTable& ugcmat, std::string& gcfilename, GcName mode, const dialogue::Answers& answers) {
  open_table(gcfilename, mode, answers);
  scan_table(ugcmat);
}

void convmat2num(const CodonTable& textmat, AminoNumbers& nummat) {
  for (int c = 0; c < 64; ++c)
    if (const auto n = amino_number(textmat[c])) nummat[c] = *n;
}

namespace {

// The suite's own rejection of a table that the scan found faulty or that
// names a codon with none of the 21 names; otherwise the numbering. The
// table is still open on unit 11 (a codon before the first block marker
// reads it again).
void check_and_number(const CodonTable& ugcmat, AminoNumbers& ugcnummat, const std::string& gcfilename,
                      const ScanFault& fault) {
  const std::string table = "genetic code table \"" + std::string(rec::without_trailing_blanks(gcfilename)) + "\": ";
  const std::string where = table + "codon ";
  switch (fault.kind) {
    case ScanFault::Kind::Missing:
      rec::reject(where + codon_text(fault.codon) + " is missing");
    case ScanFault::Kind::BeforeFirstBlock:
      rec::reject(before_first_block(table, fault));
    case ScanFault::Kind::None:
      break;
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        const int codon = codon_index(i, j, k);
        if (!amino_number(ugcmat[codon]))
          rec::reject(where + codon_text(codon) + " has the name \"" + ugcmat[codon] +
                      "\", which is no amino-acid name");
      }
  convmat2num(ugcmat, ugcnummat);
}

}  // namespace

void read_genetic_code(CodonTable& ugcmat, AminoNumbers& ugcnummat, std::string& gcfilename,
                       GcName mode, const dialogue::Answers& answers) {
  open_table(gcfilename, mode, answers);
  const ScanFault fault = scan_table(ugcmat);
  check_and_number(ugcmat, ugcnummat, gcfilename, fault);
}

void read_named_genetic_code(CodonTable& ugcmat, AminoNumbers& ugcnummat, std::string_view filename) {
  const std::string gcfilename(filename);
  rec::open(kTableUnit, gcfilename);
  const ScanFault fault = scan_table(ugcmat);
  check_and_number(ugcmat, ugcnummat, gcfilename, fault);
  rec::close(kTableUnit);
}

}  // namespace gc
