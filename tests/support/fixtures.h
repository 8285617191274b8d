// Fixtures shared by the end-to-end tests of the programs: the console texts
// they all write, working directories, scripted answers, and plain text
// helpers for reading console output and report files.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace testsupport {

inline const std::string kGcPrompt = " What file holds the Genetic Code you wish to use?\n";
// A pause answered with go, and one answered with anything else.
inline const std::string kPauseGo =
    "PAUSE  statement executed\n"
    "To resume execution, type go.  Other input will terminate the job.\n"
    "Execution resumes after PAUSE.\n";
inline const std::string kPauseStop =
    "PAUSE  statement executed\n"
    "To resume execution, type go.  Other input will terminate the job.\n"
    "STOP\n";

// The example inputs, plus tests/data/<newdist2> as "plomadnewdist2.dat" (a
// copy of what matprep makes from "plomad74100corrected.dat").
void prepare_workdir(const std::filesystem::path& dir, const std::string& newdist2);

// Runs `program` with `input` typed at a pseudo-terminal (for the pauses).
RunResult run_pty(const std::string& program, const std::filesystem::path& dir, const std::string& input);

// A run that ends with the fatal record diagnostic: the program, its console
// answers, an input file taken out of the working directory first (or none),
// and the console output and error stream expected.
struct RecordFailure {
  std::string name;
  std::string program;
  std::string input;
  std::string remove;  // an input file taken out of the working directory
  std::string out;
  std::string err;
};
inline void PrintTo(const RecordFailure& c, std::ostream* os) { *os << c.name; }

// Runs the case in the prepared working directory `dir`: exit status 2, the
// expected console output and error stream, and the file taken out created
// empty again by its open.
void expect_record_failure(const RecordFailure& c, const std::filesystem::path& dir);

// One answer per line.
std::string lines(const std::vector<std::string>& answers);
// "ugc.dat", then one weight per line.
std::string answers(const std::vector<std::string>& weights);
std::string repeat(const std::string& s, int n);
std::vector<std::string> split_lines(const std::string& text);
// Every whitespace-separated token read as a double, then rounded to single.
std::vector<float> numbers(const std::string& text);

// A pair line of an all-scores report: four F6.2 fields, each followed by a blank.
bool is_pair_line(const std::string& l);
// A report file too large to keep whole: its size, its line count, a 64-bit
// FNV-1a digest of every byte, and every record that is not a pair line.
std::string report_summary(const std::string& text);

// The twelve lines of a bit-code list entry given as its 24-character label
// (codes of T, C, A, G at position 1, then 2, then 3): nucleotide-major, as
// codelister writes.
std::vector<std::string> entry_lines(const std::string& label24);
// The twelve lines of a placeholder entry.
inline const std::vector<std::string> kPlaceholder(12, " **");
// The three records " <number> <8 label characters>" with which a list
// program starts an entry, one per codon position.
std::string position_records(int number, const std::string& label24);
// The standard genetic code as "ugc.dat" and `matrix` as `matrix_name`
// (writable, whatever the source's mode), nothing else.
void put_code_and_matrix(const std::filesystem::path& dir, const std::filesystem::path& matrix,
                         const std::string& matrix_name);
// A bit-code list: the given entries, then placeholder entries up to `count`.
void write_list(const std::filesystem::path& file, const std::vector<std::vector<std::string>>& entries,
                int count);

}  // namespace testsupport
