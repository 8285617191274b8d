/*
 * Holds the shared helpers of the end-to-end tests. They set up working directories, run programs
 * directly or at a pseudo-terminal, and check runs that end in the fatal record diagnostic. They
 * also build scripted answers and split, parse or digest console and report text. Other helpers
 * build bit-code list files from labels and placeholder entries.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport {

// overwrite_existing replaces any plomadnewdist2.dat the example copy already put in dir.
void prepare_workdir(const fs::path& dir, const std::string& newdist2) {
  copy_example_workdir(dir);
  fs::copy_file(test_data(newdist2), dir / "plomadnewdist2.dat", fs::copy_options::overwrite_existing);
}

RunResult run_pty(const std::string& program, const fs::path& dir, const std::string& input) {
  RunOptions o;
  o.pty = true;
  o.stdin_text = input;
  // A pause waits for terminal input, so the 120-second limit stops a run whose scripted answers
  // ran out.
  o.timeout_seconds = 120;
  return run_program(program, dir, o);
}

void expect_record_failure(const RecordFailure& c, const fs::path& dir) {
  // The file is removed before the run, so the program's open finds it missing.
  if (!c.remove.empty()) fs::remove(dir / c.remove);
  const RunResult r = run_program(c.program, dir, c.input);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  if (!c.remove.empty()) {
    // The missing file was created empty by the open.
    EXPECT_TRUE(fs::exists(dir / c.remove));
    EXPECT_EQ(read_file(dir / c.remove), "");
  }
}

// Every answer, the last one included, ends in a newline.
std::string lines(const std::vector<std::string>& answers) {
  std::string s;
  for (const auto& a : answers) s += a + "\n";
  return s;
}

// For example, {"1", "0.5"} gives "ugc.dat\n1\n0.5\n".
std::string answers(const std::vector<std::string>& weights) { return "ugc.dat\n" + lines(weights); }

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<float> numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<float> v;
  // strtod returns 0 for a token with no leading number, so such a token adds a 0 instead of being
  // skipped.
  for (std::string t; in >> t;) v.push_back(static_cast<float>(std::strtod(t.c_str(), nullptr)));
  return v;
}

bool is_pair_line(const std::string& l) {
  // 28 characters is four 7-character fields, each an F6.2 value and its blank, so the blanks fall
  // at 6, 13, 20 and 27.
  return l.size() == 28 && l[6] == ' ' && l[13] == ' ' && l[20] == ' ' && l[27] == ' ';
}

std::string report_summary(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  std::size_t nl = 0;
  for (unsigned char c : text) {
    h = (h ^ c) * 0x100000001b3ull;
    nl += c == '\n';
  }
  char head[96];
  std::snprintf(head, sizeof head, "bytes %zu\nlines %zu\nfnv1a64 %016llx\n", text.size(), nl,
                static_cast<unsigned long long>(h));
  std::string s = head;
  // The summary is the three header lines, then every non-pair line in its original order.
  for (const auto& l : split_lines(text))
    if (!is_pair_line(l)) s += l + "\n";
  return s;
}

std::vector<std::string> entry_lines(const std::string& label24) {
  std::vector<std::string> lines;
  for (int n = 0; n < 4; ++n)
    for (int p = 0; p < 3; ++p) {
      std::string line = " ";
      // The line for nucleotide n at position p takes label characters 8p + 2n and the one after.
      // For example, n = 1 and p = 2 gives offset 18.
      line.append(label24, static_cast<std::size_t>(8 * p + 2 * n), 2);
      lines.push_back(line);
    }
  return lines;
}

std::string position_records(int number, const std::string& label24) {
  std::string num = " ";
  num += std::to_string(number);
  num += " ";
  std::string s;
  for (int p = 0; p < 3; ++p) {
    s += num;
    // For number 7, each record is " 7 " followed by the 8 label characters of position p.
    s.append(label24, static_cast<std::size_t>(8 * p), 8);
    s += "\n";
  }
  return s;
}

void put_code_and_matrix(const fs::path& dir, const fs::path& matrix, const std::string& matrix_name) {
  // copy_file with default options fails if the target exists, so dir must not already hold these
  // files.
  fs::copy_file(test_data("codes/ugc.dat"), dir / "ugc.dat");
  fs::copy_file(matrix, dir / matrix_name);
  fs::permissions(dir / matrix_name, fs::perms::owner_write, fs::perm_options::add);
}

void write_list(const fs::path& file, const std::vector<std::vector<std::string>>& entries, int count) {
  std::string text;
  // Each entry is 12 lines of 3 characters plus a newline. If entries exceeds count, every entry
  // is written and no placeholder is added.
  text.reserve(static_cast<std::size_t>(count) * 12 * 4);
  for (const auto& e : entries)
    for (const auto& line : e) text += line + "\n";
  for (int i = static_cast<int>(entries.size()); i < count; ++i)
    for (const auto& line : kPlaceholder) text += line + "\n";
  write_file(file, text);
}

}  // namespace testsupport
