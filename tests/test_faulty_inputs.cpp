// Faulty and hostile inputs through the real programs: bit-code list labels
// that would name files outside the program's own, searches and fits whose
// costs are not finite, matrices 2 to 6 of the divergence scorers with
// values left out, genetic code tables with broken block markers, and an
// input the free-form reader's fuzz target found. Every case checks the
// status, the error stream, every file of the working directory (inputs
// untouched, result files whole) and that nothing appears outside it.
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "algo/coordsearch.h"
#include "support/fixtures.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using testsupport::lines;
using testsupport::read_file;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// ----------------------------------------------------------------- inputs --

// The twelve lines of an entry whose 24-character label is given, every code
// quoted (so that blanks, '/' and '.' are codes like any other).
std::vector<std::string> quoted_entry(std::string label24) {
  label24.resize(24, ' ');
  std::vector<std::string> out;
  for (int n = 0; n < 4; ++n)
    for (int p = 0; p < 3; ++p) {
      std::string line = "'";
      line.append(label24, static_cast<std::size_t>(8 * p + 2 * n), 2);
      out.push_back(line + "'");
    }
  return out;
}

// A 16-character label for codescore: positions 1 and 2; position 3 all 00.
std::vector<std::string> quoted_entry16(std::string label16) {
  label16.resize(16, ' ');
  return quoted_entry(label16 + "00000000");
}

const std::string kGood = "000110110001101100011011";  // line 1 of the example table

void list(const fs::path& dir, const std::string& file, int count, const std::vector<std::vector<std::string>>& e) {
  testsupport::write_list(dir / file, e, count);
}
void codeanneal_list(const fs::path& dir, const std::vector<std::vector<std::string>>& e) {
  list(dir, "bclist4.dat", 40000, e);
}
void codescore_list(const fs::path& dir, const std::vector<std::vector<std::string>>& e) {
  list(dir, "bclist.dat", 65536, e);
}

// A matrix of 400 values, every one `value`: 1e38 makes every cost sum overflow.
void flat_matrix(const fs::path& file, const std::string& value) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += " " + value + "\n";
  write_file(file, text);
}

const std::string kKeys = "!!!!!!!!";
std::string fit_answers(const std::string& t, const std::string& m, const std::string& eta) {
  return lines({kKeys, "ugc.dat", "0.01", "1", "1", "1", "1", "1", "1", t, m, eta});
}
std::string weights(int n, const std::string& w = "1") {
  std::vector<std::string> a = {"ugc.dat"};
  for (int i = 0; i < n; ++i) a.push_back(w);
  return lines(a);
}

// The standard code with every block marker and its name line made into one
// line " * phe" (the name after the asterisk), and with every block marker and
// line indented by a tab in place of the blank.
std::string table_with_named_markers() {
  const std::vector<std::string> src = testsupport::split_lines(read_file(testsupport::test_data("codes/ugc.dat")));
  std::string out;
  for (std::size_t i = 0; i < src.size(); ++i) {
    if (src[i] == " *" && i + 1 < src.size()) {
      out += " * ";
      out.append(src[++i], 1);
      out += "\n";
    } else {
      out += src[i] + "\n";
    }
  }
  return out;
}
std::string table_with_tabs() {
  std::string out;
  for (const std::string& l : testsupport::split_lines(read_file(testsupport::test_data("codes/ugc.dat")))) {
    if (l == " end") {
      out += l;
    } else {
      out += '\t';
      out.append(l, 1);
    }
    out += '\n';
  }
  return out;
}

// ------------------------------------------------------------------ cases --

struct FaultCase {
  std::string name;
  std::string program;
  std::function<void(const fs::path&)> prepare;  // after the example inputs are in place
  std::string answers;
  int status;
  std::string err;
  std::set<std::string> changed;  // files the run may write or create; every other file is left as it was
  std::function<void(const fs::path&, const RunResult&)> check = nullptr;  // what else the case shows
  bool pty = false;  // answers typed at a terminal (the probes pause)
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const std::string kSearchOverflow = "the search: no cost it evaluated is finite (the last: Infinity)\n";

std::string label_refusal(const std::string& list_file, int entry, const std::string& label, const std::string& why) {
  return "bit-code list \"" + list_file + "\": entry " + std::to_string(entry) + " has the label \"" + label + "\", " +
         why + "\n";
}

// Whole records: a result file holds nothing or ends with a line end.
void expect_whole_records(const fs::path& file) {
  const std::string text = read_file(file);
  EXPECT_TRUE(text.empty() || text.back() == '\n') << file;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

const std::vector<FaultCase> kCases = {
    // -------------------------------------------- bit-code list labels --
    // The whole list is checked before seeding and before any file is
    // opened for writing: nothing on the console, no result file.
    {"CodeannealLabelLeavesTheDirectory", "codeanneal",
     [](const fs::path& d) { codeanneal_list(d, {testsupport::entry_lines(kGood), testsupport::kPlaceholder, quoted_entry("../x")}); },
     "", 2, label_refusal("bclist4.dat", 3, "../x", "which holds a \"/\""), {}},
    {"CodeannealLabelIsTheGeneticCode", "codeanneal",
     [](const fs::path& d) { codeanneal_list(d, {quoted_entry("ugc.dat")}); }, "", 2,
     label_refusal("bclist4.dat", 1, "ugc.dat", "which names a file the program reads or writes"), {}},
    {"CodeannealLabelIsTheResultFile", "codeanneal",
     [](const fs::path& d) {
       write_file(d / "allbcscores.out", "an earlier result\n");
       codeanneal_list(d, {quoted_entry("allbcscores.out")});
     },
     "", 2, label_refusal("bclist4.dat", 1, "allbcscores.out", "which names a file the program reads or writes"), {}},
    {"CodeannealLabelIsTheList", "codeanneal",
     [](const fs::path& d) { codeanneal_list(d, {quoted_entry("bclist4.dat")}); }, "", 2,
     label_refusal("bclist4.dat", 1, "bclist4.dat", "which names a file the program reads or writes"), {}},
    {"CodeannealLabelIsBlank", "codeanneal",
     [](const fs::path& d) { codeanneal_list(d, {testsupport::entry_lines(kGood), quoted_entry("")}); }, "", 2,
     label_refusal("bclist4.dat", 2, "", "which is blank"), {}},
    {"CodeannealLabelIsTheParent", "codeanneal",
     [](const fs::path& d) { codeanneal_list(d, {quoted_entry("..")}); }, "", 2,
     label_refusal("bclist4.dat", 1, "..", "which names a directory"), {}},
    // The system would cut the name at the NUL and open "abc".
    {"CodeannealLabelHoldsANul", "codeanneal",
     [](const fs::path& d) { codeanneal_list(d, {quoted_entry(std::string("abc\0", 4))}); }, "", 2,
     label_refusal("bclist4.dat", 1, std::string("abc\0", 4), "which holds a NUL character"), {}},
    {"CodescoreLabelNamesASubdirectoryFile", "codescore",
     [](const fs::path& d) {
       fs::create_directory(d / "sub");
       codescore_list(d, {quoted_entry16(kGood.substr(0, 16)), quoted_entry16("sub/x")});
     },
     "", 2, label_refusal("bclist.dat", 2, "sub/x", "which holds a \"/\""), {}},
    {"CodescoreLabelIsTheList", "codescore",
     [](const fs::path& d) { codescore_list(d, {quoted_entry16("bclist.dat")}); }, "", 2,
     label_refusal("bclist.dat", 1, "bclist.dat", "which names a file the program reads or writes"), {}},
    {"CodescoreLabelIsTheDirectory", "codescore",
     [](const fs::path& d) { codescore_list(d, {quoted_entry16(".")}); }, "", 2,
     label_refusal("bclist.dat", 1, ".", "which names a directory"), {}},

    // ------------------------------------------ costs that are not finite --
    // A matrix of 1e38 values overflows every cost sum. The searches used to
    // loop for ever (strict reversal) or report the zero weights and
    // 100000.0 with status 0.
    {"StepWeigh6CostOverflows", "stepweigh6",
     [](const fs::path& d) { flat_matrix(d / "plomadnewdist.dat", "1e38"); }, weights(6), 3, kSearchOverflow,
     {"nfsearch4.out"}},
    {"StepWeigh6TypedWeightsOverflow", "stepweigh6", nullptr,
     lines({"ugc.dat", "3e38", "-3e38", "0", "0", "0", "0"}), 3, kSearchOverflow, {"nfsearch4.out"}},
    {"StepWeigh9CostOverflows", "stepweigh9",
     [](const fs::path& d) { flat_matrix(d / "plomadnewdist.dat", "1e38"); }, weights(9), 3, kSearchOverflow,
     {"nfsearch4.out"}},
    {"StepWeigh9sCostOverflows", "stepweigh9s",
     [](const fs::path& d) { flat_matrix(d / "plomadnewdist.dat", "1e38"); }, weights(9), 3, kSearchOverflow,
     {"nfsearch4.out"}},
    {"StepWeigh6vCostOverflows", "stepweigh6v",
     [](const fs::path& d) { flat_matrix(d / "plomadnewdist.dat", "1e38"); }, weights(6), 3,
     "the search: the cost is Infinity, not a finite number\n", {"nfsearchv2.out"},
     [](const fs::path& d, const RunResult&) { EXPECT_EQ(read_file(d / "nfsearchv2.out"), ""); }},
    {"CodescoreCostOverflows", "codescore",
     [](const fs::path& d) {
       flat_matrix(d / "plomadnewdist.dat", "1e38");
       codescore_list(d, {testsupport::entry_lines(kGood)});
     },
     "", 3, "bit-code list entry 1 \"" + kGood.substr(0, 16) + "\": no cost it evaluated is finite (the last: Infinity)\n",
     {kGood.substr(0, 16), "SCFallbcscores.out", "SCFsearchallscores6fs.out"},
     [](const fs::path& d, const RunResult&) { EXPECT_EQ(read_file(d / "SCFallbcscores.out"), ""); }},
    // The fit ends, writes its final output and its reports, then says that
    // its costs are not finite.
    {"AnnealFitCostOverflows", "annealfit6a",
     [](const fs::path& d) {
       flat_matrix(d / "plomadnewdist2.dat", "1e38");
       write_file(d / "sa6fpnewdist.out", std::string(300000, 'x') + "\n");  // longer than the run's records
     },
     fit_answers("1", "5", "1"), 3,
     "vertex 1 of the final simplex: the cost is Infinity, not a finite number\n", {"sa6fpnewdist.out"},
     [](const fs::path& d, const RunResult& r) {
       EXPECT_NE(r.out.find("******final output********"), std::string::npos);
       const std::string result = read_file(d / "sa6fpnewdist.out");
       EXPECT_EQ(count_of(result, "           T          C          A          G\n"), 7u);
       EXPECT_EQ(result.find('x'), std::string::npos);  // cut at the last report
     }},
    // The probes: the typed weights' cost, and the paused search (18
    // evaluations: every one reverses, nine cycles, then the mean test).
    {"WeighProbe2CostOverflows", "weighprobe2",
     [](const fs::path& d) { flat_matrix(d / "plomadnewdist2.dat", "1e38"); }, weights(6) + "go\n", 3,
     testsupport::kPauseGo + "the typed weights: the cost is Infinity, not a finite number\n", {}, nullptr, true},
    {"WeighProbeCostOverflows", "weighprobe",
     [](const fs::path& d) { flat_matrix(d / "plomadnewdist2.dat", "1e38"); },
     weights(6) + testsupport::repeat("go\n", 18), 3,
     testsupport::repeat(testsupport::kPauseGo, 18) + kSearchOverflow, {}, nullptr, true},
    // A negative eta raises the temperature until it is no longer finite.
    {"AnnealFitTemperatureRunsAway", "annealfit6c", nullptr, fit_answers("3e38", "5", "-1"), 3,
     "the annealing temperature: it is Infinity, not a finite number\n", {"sa6fpnewdist.out"},
     [](const fs::path& d, const RunResult&) { EXPECT_EQ(read_file(d / "sa6fpnewdist.out"), ""); }},
    {"AnnealTuneCostOverflows", "annealtune",
     [](const fs::path& d) { flat_matrix(d / "plomadnewdist.dat", "1e38"); }, lines({kKeys}), 3,
     "vertex 1 of the final simplex: the cost is Infinity, not a finite number\n",
     {"sasearch6fs.out", "sasearchallscores6fs2.out", "findbestsaparams2.out"},
     [](const fs::path& d, const RunResult&) {
       // The first grid run's record, then nothing more.
       EXPECT_EQ(testsupport::split_lines(read_file(d / "findbestsaparams2.out")).size(), 1u);
     }},
    // Codes all equal: no weight changes the cost and the simplex runs off
    // to infinity; the entry's records are written, then the run ends.
    {"CodeannealSimplexRunsAway", "codeanneal",
     [](const fs::path& d) { codeanneal_list(d, {testsupport::entry_lines(std::string(24, '0'))}); }, "", 3,
     "bit-code list entry 1 \"" + std::string(24, '0') + "\": weight 1 is NaN, not a finite number\n",
     {"allbcscores.out", "sasearchallscores6fs.out", std::string(24, '0')},
     [](const fs::path& d, const RunResult&) {
       EXPECT_EQ(testsupport::split_lines(read_file(d / "allbcscores.out")).size(), 1u);
     }},

    // ------------------------------------------ divergence scorer matrices --
    // Matrices 2 to 6 are set to zero before they are read: a '/' keeps the
    // rest of the matrix 0 and the run scores all six blocks.
    {"DriftscoreSecondMatrixEndsEarly", "driftscore",
     [](const fs::path& d) { write_file(d / "plomadinterrowdist.dat", " 1.0 2.0 /\n"); }, "ugc.dat\n", 0, "",
     {"seqscoresvdiverged.out"},
     [](const fs::path& d, const RunResult&) {
       const auto l = testsupport::split_lines(read_file(d / "seqscoresvdiverged.out"));
       ASSERT_EQ(l.size(), 6u * 191u);
       EXPECT_EQ(l[191], " plomadinterrowdist");
     }},
    {"Driftscore2SixthMatrixHasNulls", "driftscore2",
     [](const fs::path& d) { write_file(d / "plomadnormrecipdist.dat", ",,,,\n 0.5 /\n"); }, "ugc.dat\n", 0, "",
     {"seqscoresvdiverged2.out"},
     [](const fs::path& d, const RunResult&) {
       EXPECT_EQ(testsupport::split_lines(read_file(d / "seqscoresvdiverged2.out")).size(), 6u * 191u);
     }},
    // A score sum that overflows: the block's records are written, then the
    // run ends (it used to go on with status 0).
    {"DriftscoreScoreOverflows", "driftscore",
     [](const fs::path& d) { flat_matrix(d / "plomadnormnegdist.dat", "1e38"); }, "ugc.dat\n", 3,
     "matrix file \"plomadnormnegdist.dat\": the score of copies 1 and 2 is Infinity, not a finite number\n",
     {"seqscoresvdiverged.out"},
     [](const fs::path& d, const RunResult&) {
       const auto l = testsupport::split_lines(read_file(d / "seqscoresvdiverged.out"));
       ASSERT_EQ(l.size(), 3u * 191u);
       EXPECT_EQ(l[2 * 191], " plomadnormnegdist");
       EXPECT_EQ(l[2 * 191 + 1], " 1  2          Inf");
     }},
    // The first matrix holds nothing before it is read: still refused, and
    // the result file (opened, never written) keeps what it held.
    {"DriftscoreFirstMatrixEndsEarly", "driftscore",
     [](const fs::path& d) {
       write_file(d / "plomad74100corrected.dat", " 1.0 2.0 /\n");
       write_file(d / "seqscoresvdiverged.out", "an earlier result\n");
     },
     "ugc.dat\n", 2, "matrix file \"plomad74100corrected.dat\" defines only 2 of its 400 values\n", {}},

    // ----------------------------------------------- genetic code tables --
    {"TableMarkersCarryTheName", "stepweigh6",
     [](const fs::path& d) { write_file(d / "named.dat", table_with_named_markers()); },
     lines({"named.dat", "1", "1", "1", "1", "1", "1"}), 2,
     "genetic code table \"named.dat\": line 1 \" * phe\" is no block marker (a block marker line holds \" *\" and "
     "nothing more), so codon TTT on line 2 stands before the first block marker\n",
     {"nfsearch4.out"}},
    {"TableIndentedByTabs", "weighprobe2",
     [](const fs::path& d) { write_file(d / "tabs.dat", table_with_tabs()); },
     lines({"tabs.dat", "1", "1", "1", "1", "1", "1"}), 2,
     "genetic code table \"tabs.dat\": line 1 \"\\t*\" is no block marker (a block marker line holds \" *\" and "
     "nothing more), so codon TTT on line 3 stands before the first block marker\n",
     {}},

    // --------------------------------------- found by the fuzz targets --
    // A repeat count whose prefix is not digits overflowed while parsed.
    {"RepeatCountOfDashes", "stepweigh6", nullptr, lines({"ugc.dat", "--------------------*1"}), 2,
     "bad repetition count: incomprehensible list input\napparent state: unit 5 (unnamed)\nlast format: list "
     "io\nlately reading sequential formatted external IO\n",
     {"nfsearch4.out"}},
};

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read_file(e.path());
  return files;
}

class FaultyInputs : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyInputs, EndsAsDescribedAndLeavesEveryOtherFileAlone) {
  const FaultCase& c = GetParam();
  TempDir root;
  const fs::path dir = root / "work";
  fs::create_directory(dir);
  testsupport::prepare_workdir(dir, "anneal/plomadnewdist2.dat");
  if (c.prepare) c.prepare(dir);
  const auto before = snapshot(dir);

  RunOptions o;
  o.stdin_text = c.answers;
  o.timeout_seconds = 120;
  o.pty = c.pty;
  const RunResult r = testsupport::run_program(c.program, dir, o);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  if (c.status == 2 && c.program.starts_with("code") && c.err.starts_with("bit-code list \"")) {
    EXPECT_EQ(r.out, "");  // refused before the seeding and before the first entry
  }

  const auto after = snapshot(dir);
  for (const auto& [name, text] : after) {
    if (c.changed.contains(name)) {
      expect_whole_records(dir / name);
      continue;
    }
    const auto old = before.find(name);
    ASSERT_NE(old, before.end()) << name << " was created";
    EXPECT_EQ(text, old->second) << name << " was changed";
  }
  for (const auto& [name, text] : before) EXPECT_TRUE(after.contains(name)) << name << " was removed";
  // Nothing beside the working directory.
  std::vector<std::string> outside;
  for (const auto& e : fs::directory_iterator(root.path())) outside.push_back(e.path().filename().string());
  EXPECT_EQ(outside, std::vector<std::string>{"work"});
  if (c.check) c.check(dir, r);
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultyInputs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------ the search on such costs --
// The coordinate search in every configuration the programs use, on costs
// that are never finite: every loop ends, nothing counts as an improvement.
struct NonFiniteSearch {
  const char* name;
  bool reverse_on_equal;
  int nweights;
  float cost;
};

TEST(CoordSearchOnNonFiniteCosts, EndsWithoutAnImprovement) {
  const NonFiniteSearch cases[] = {
      {"strict, NaN", false, 6, std::numeric_limits<float>::quiet_NaN()},
      {"strict, infinity", false, 9, std::numeric_limits<float>::infinity()},
      {"on equal, NaN", true, 6, std::numeric_limits<float>::quiet_NaN()},
      {"on equal, infinity", true, 9, std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const algo::CoordSearchConfig config{.nweights = c.nweights, .step = 0.1f, .reverse_on_equal = c.reverse_on_equal,
                                        .stop_at = 5.0f};
    std::vector<float> w(static_cast<std::size_t>(c.nweights), 1.0f);
    algo::CoordSearchMemory memory;
    long evaluations = 0;
    const auto result = algo::coord_search(config, w, memory, [&](std::span<const float>) {
      // A search that never turns would pass any bound: stop it here.
      if (++evaluations > 100000) throw std::runtime_error("the search does not end");
      return c.cost;
    });
    EXPECT_FALSE(result.improved);
    EXPECT_FALSE(result.met_finite);
    EXPECT_EQ(result.bestdiff, 100000.0f);
    EXPECT_EQ(memory.bestweights, (std::array<float, 9>{}));
  }
}

// A cost that is not finite in the middle of a finite search is passed over:
// the search turns there and ends with the finite best it found.
TEST(CoordSearchOnNonFiniteCosts, PassesOverAnInfiniteCostAmongFiniteOnes) {
  const algo::CoordSearchConfig config{.nweights = 2, .step = 0.1f, .reverse_on_equal = false, .stop_at = 5.0f};
  std::vector<float> w = {0.0f, 0.0f};
  algo::CoordSearchMemory memory;
  long evaluations = 0;
  const auto result = algo::coord_search(config, w, memory, [&](std::span<const float> p) {
    if (++evaluations > 100000) throw std::runtime_error("the search does not end");
    // Falls towards weight 1 = 0.3, infinite beyond 0.25.
    if (p[0] > 0.25f) return std::numeric_limits<float>::infinity();
    return 10.0f + std::fabs(p[0] - 0.3f) + std::fabs(p[1]);
  });
  EXPECT_TRUE(result.improved);
  EXPECT_TRUE(result.met_finite);
  // The lowest finite cost met, at weight 1 = 0.2 (0.1 from the target).
  EXPECT_LT(result.bestdiff, 10.15f);
  EXPECT_GT(result.bestdiff, 10.05f);
}

}  // namespace
