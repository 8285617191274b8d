// End-to-end tests of the command line every program takes: the options that
// answer prompts give exactly the run the typed answers give, --go answers the
// pauses without a terminal, wrong command lines start nothing, --help lists
// each program's dialogue, --seed and --keys make replicates, and the
// progress line shows only on a terminal error stream.
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/progress.h"
#include "core/record.h"
#include "families/annealfit.h"
#include "suite/families.h"
#include "suite/table.h"
#include "suite/cli.h"
#include "support/fixtures.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::string kCoding = "000110110001101100011011";

// Every file of a directory with its content.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// The names of the files that differ between two snapshots (or are in one only).
std::string differing(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string names;
  for (const auto& [name, text] : a) {
    if (!b.contains(name) || b.at(name) != text) names += name + " ";
  }
  for (const auto& [name, text] : b) {
    if (!a.contains(name)) names += name + " ";
  }
  return names;
}

void write_zero_matrix(const fs::path& file) {
  std::string s;
  for (int i = 0; i < 400; ++i) s += i % 20 == 19 ? "0\n" : "0 ";
  write_file(file, s);
}

// The example inputs, the distance matrix that matprep makes, and what the
// program needs beyond them: a short list for the list programs, a matrix of
// zeros for stepweigh6v (whose search then ends by itself).
void prepare_for(const std::string& program, const fs::path& dir) {
  prepare_workdir(dir, "probes/plomadnewdist2.dat");
  if (program == "codescore") write_list(dir / "bclist.dat", {entry_lines(kCoding)}, 65536);
  if (program == "codeanneal") write_list(dir / "bclist4.dat", {entry_lines(kCoding)}, 40000);
  if (program == "stepweigh6v") write_zero_matrix(dir / "plomadnewdist.dat");
}

std::vector<std::string> anneal_typed(const std::vector<std::string>& start) {
  std::vector<std::string> a = {"!!!!!!!!", "ugc.dat", "1e-2"};
  a.insert(a.end(), start.begin(), start.end());
  a.insert(a.end(), {"1", "5", "0.5"});
  return a;
}
const std::vector<std::string> kAnnealArgs6 = {"--keys", "!!!!!!!!", "--code", "ugc.dat", "--ftol", "1e-2",
                                               "--start", "1.5,2,-0.25,3D0,0.125,1", "--t", "1", "--m=5",
                                               "--eta", "0.5"};
const std::vector<std::string> kStart6 = {"1.5", "2", "-0.25", "3D0", "0.125", "1"};
const std::vector<std::string> kAnnealArgs9 = {"--keys", "!!!!!!!!", "--code", "ugc.dat", "--ftol", "1e-2",
                                               "--start", "1,2,3,1,2,3,1,2,3", "--t", "1", "--m", "5",
                                               "--eta", "0.5"};
const std::vector<std::string> kStart9 = {"1", "2", "3", "1", "2", "3", "1", "2", "3"};

// The prompt records of a program's row, in the order it asks them, as the
// console shows them (a list prompt gives one record per element).
std::vector<std::string> prompt_records(const suite::Program& program) {
  std::vector<std::string> records;
  for (const suite::Prompt& p : program.dialogue) {
    if (p.kind != suite::AnswerKind::Reals) {
      const std::vector<rec::Item> items = {rec::Item(p.shown)};
      records.push_back(rec::freeform_text(items));
      continue;
    }
    for (std::int32_t k = 1; k <= p.reads; ++k) {
      std::vector<rec::Item> items = {rec::Item(p.shown), rec::Item(k)};
      if (!p.after.empty()) items.emplace_back(p.after);
      records.push_back(rec::freeform_text(items));
    }
  }
  return records;
}

// The first of the row's prompt records that the console output does not
// show as a whole record after the one before it; empty when it shows all.
std::string missing_prompt(const suite::Program& program, const std::string& out) {
  std::size_t from = 0;
  for (const std::string& record : prompt_records(program)) {
    std::size_t at = from;
    for (;;) {
      at = out.find(record, at);
      if (at == std::string::npos) return record;
      if (at == 0 || out[at - 1] == '\n') break;
      ++at;
    }
    from = at + record.size();
  }
  return "";
}

// One program run twice: answers typed on the console (through a terminal
// when it pauses, each pause answered go), and the same answers given as
// options with --go, from another directory through -C, with nothing on the
// console.
struct FormCase {
  std::string program;
  std::vector<std::string> typed;  // console lines before the first pause
  std::vector<std::string> args;   // the options answering them
  std::string after;               // what is typed at the terminal after them (go answers, later answers)
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.program; }

class OptionForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(OptionForm, GivesTheTypedRunByteForByte) {
  const FormCase& c = GetParam();
  const bool pauses = suite::find(c.program)->pauses;
  TempDir typed_dir, option_dir, elsewhere;
  prepare_for(c.program, typed_dir.path());
  prepare_for(c.program, option_dir.path());

  RunOptions typed;
  typed.stdin_text = lines(c.typed) + c.after;
  typed.pty = pauses;
  typed.timeout_seconds = 120;
  const RunResult t = run_program(c.program, typed_dir.path(), typed);

  RunOptions options;
  options.args = {"-C", option_dir.path().string()};
  options.args.insert(options.args.end(), c.args.begin(), c.args.end());
  if (pauses) options.args.push_back("--go");
  const RunResult o = run_program(c.program, elsewhere.path(), options);

  EXPECT_FALSE(t.timed_out);
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(o.status, t.status);
  EXPECT_EQ(o.out, t.out);
  EXPECT_EQ(o.err, t.err);
  EXPECT_EQ(differing(snapshot(option_dir.path()), snapshot(typed_dir.path())), "");
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  if (pauses) {
    EXPECT_TRUE(t.err.starts_with(kPauseGo)) << "the run did pause";
  }
  // Every prompt of the program's row, in order, is what the program prints.
  EXPECT_EQ(missing_prompt(*suite::find(c.program), o.out), "");
}

std::string gos(int n) { return repeat("go\n", n); }

INSTANTIATE_TEST_SUITE_P(
    Programs, OptionForm,
    ::testing::Values(
        FormCase{"matprep", {}, {}, ""},
        FormCase{"annealfit6a", anneal_typed(kStart6), kAnnealArgs6, ""},
        FormCase{"annealfit6s", anneal_typed(kStart6), kAnnealArgs6, ""},
        // Seven starting costs of five pauses each come before t, m and eta
        // are asked; then one schedule step, seven final costs and seven reports.
        FormCase{"annealfit6b",
                 {"!!!!!!!!", "ugc.dat", "0.01", "1.5", "2", "-0.25", "3D0", "0.125", "1"},
                 {"--keys", "!!!!!!!!", "--code", "ugc.dat", "--ftol", "0.01", "--start", "1.5,2,-0.25,3D0,0.125,1",
                  "--t", "1", "--m", "2", "--eta", "1"},
                 gos(35) + lines({"1", "2", "1"}) + gos(200)},
        FormCase{"annealfit6c", anneal_typed(kStart6), kAnnealArgs6, ""},
        FormCase{"annealfit6d", anneal_typed(kStart6), kAnnealArgs6, ""},
        FormCase{"annealfit6x", anneal_typed(kStart6), kAnnealArgs6, ""},
        FormCase{"annealfit9", anneal_typed(kStart9), kAnnealArgs9, ""},
        FormCase{"annealfit9x", anneal_typed(kStart9), kAnnealArgs9, ""},
        FormCase{"codescore", {}, {}, ""},
        // The program's own seeding text, given as the option.
        FormCase{"codeanneal", {}, {"--keys", "kelvo3ma"}, ""},
        FormCase{"codelister", {}, {}, ""},
        FormCase{"weighprobe", {"ugc.dat", "3", "2.3", "3.8", "3.6", "2", "0.3"},
                 {"--code", "ugc.dat", "--weights", "3,2.3,3.8,3.6,2,0.3"}, gos(45)},
        FormCase{"weighprobe2", {"ugc.dat", "1.5", "0.25", "2", "-1", "3.5", "0.1"},
                 {"--code=ugc.dat", "--weights=1.5,0.25,2,-1,3.5,0.1"}, gos(1)},
        FormCase{"weighprobe3", {"ugc.dat", "3", "2.3", "3.8", "3.6", "2", "0.3"},
                 {"--code", "ugc.dat", "--weights", "3,2.3,3.8,3.6,2,0.3"}, gos(500)},
        FormCase{"stepweigh6", {"ugc.dat", "1.6", "1.2", "2.3", "2.3", "1.3", "0.8"},
                 {"--code", "ugc.dat", "--weights", "1.6,1.2,2.3,2.3,1.3,0.8"}, ""},
        FormCase{"stepweigh6p", {"ugc.dat", "1.6", "1.2", "2.3", "2.3", "1.3", "0.8"},
                 {"--code", "ugc.dat", "--weights", "1.6,1.2,2.3,2.3,1.3,0.8"}, gos(1800)},
        FormCase{"stepweigh9", {"ugc.dat", "1.1", "1.1", "0.8", "1.7", "1.7", "1.6", "0.6", "0.6", "0.5"},
                 {"--code", "ugc.dat", "--weights", "1.1,1.1,0.8,1.7,1.7,1.6,0.6,0.6,0.5"}, ""},
        FormCase{"stepweigh9s", {"ugc.dat", "1", "1.2", "1", "1.8", "1.7", "1.6", "0.6", "0.5", "0.5"},
                 {"--code", "ugc.dat", "--weights", "1,1.2,1,1.8,1.7,1.6,0.6,0.5,0.5"}, ""},
        FormCase{"stepweigh6v", {"ugc.dat", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1"},
                 {"--code", "ugc.dat", "--weights", "0.1,0.1,0.1,0.1,0.1,0.1"}, ""},
        FormCase{"driftscore", {"ugc.dat"}, {"--code", "ugc.dat"}, ""},
        // --seed 5 is the run without the option.
        FormCase{"driftscore2", {"ugc.dat"}, {"--code", "ugc.dat", "--seed", "5"}, ""}),
    [](const auto& info) { return info.param.program; });

// Some prompts answered by options, the others typed: the options answer
// their own prompts and the console the rest, in dialogue order.
TEST(OptionForm, MixedWithTypedAnswers) {
  TempDir typed_dir, mixed_dir;
  prepare_for("annealfit6a", typed_dir.path());
  prepare_for("annealfit6a", mixed_dir.path());
  const RunResult t = run_program("annealfit6a", typed_dir.path(), lines(anneal_typed(kStart6)));
  RunOptions o;
  o.args = {"--dir", mixed_dir.path().string(), "--ftol", "1e-2", "--m", "5"};
  o.stdin_text = lines({"!!!!!!!!", "ugc.dat", "1.5", "2", "-0.25", "3D0", "0.125", "1", "1", "0.5"});
  const RunResult m = run_program("annealfit6a", typed_dir.path() / "..", o);
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(m.status, 0);
  EXPECT_EQ(m.out, t.out);
  EXPECT_EQ(m.err, t.err);
  EXPECT_EQ(differing(snapshot(mixed_dir.path()), snapshot(typed_dir.path())), "");
}

// The annealing tuner takes only its keystrokes; both runs are interrupted
// after the first grid run's final output, when its parameter record is in
// the file.
TEST(OptionForm, AnnealtuneKeystrokes) {
  std::vector<RunResult> runs;
  std::vector<std::string> params;
  for (bool by_option : {false, true}) {
    TempDir dir;
    copy_example_workdir(dir.path());
    RunOptions o;
    if (by_option) o.args = {"--keys", "!!!!!!!!"};
    else o.stdin_text = "!!!!!!!!\n";
    o.signal_when = "******final output********";
    o.signal_number = SIGINT;
    o.timeout_seconds = 300;
    runs.push_back(run_program("annealtune", dir.path(), o));
    params.push_back(read_file(dir / "findbestsaparams2.out"));
  }
  for (const RunResult& r : runs) EXPECT_EQ(r.status, 1);
  const std::string first = "0.010000   1024.0     16.0 1.000000  9.43518 10.47222  6.77777  8.17593 "
                            "10.47222 11.08333   85963.6172\n";
  EXPECT_TRUE(params[0].starts_with(first)) << params[0].substr(0, 200);
  EXPECT_TRUE(params[1].starts_with(first)) << params[1].substr(0, 200);
  const std::size_t common = std::min(runs[0].out.size(), runs[1].out.size());
  EXPECT_GT(common, 0u);
  EXPECT_EQ(runs[0].out.substr(0, common), runs[1].out.substr(0, common));
  EXPECT_EQ(missing_prompt(*suite::find("annealtune"), runs[1].out), "");
}

// The prompt check itself: a row whose text differs from the console's, or
// whose prompts come in another order, is caught.
TEST(PromptRecords, CatchWrongTextAndOrder) {
  const suite::Program& p = *suite::find("driftscore2");
  EXPECT_EQ(missing_prompt(p, " What file holds the Genetic Code you wish to use?\n"), "");
  EXPECT_NE(missing_prompt(p, " What file holds the genetic code you wish to use?\n"), "");
  EXPECT_NE(missing_prompt(p, " xWhat file holds the Genetic Code you wish to use?\n"), "");
  const suite::Program& w = *suite::find("stepweigh6v");
  const std::string in_order = " What file holds the Genetic Code you wish to use?\n Weight # 1?\n Weight # 2?\n"
                               " Weight # 3?\n Weight # 4?\n Weight # 5?\n Weight # 6?\n";
  EXPECT_EQ(missing_prompt(w, in_order), "");
  EXPECT_EQ(missing_prompt(w, " Weight # 1?\n What file holds the Genetic Code you wish to use?\n"), " Weight # 1?\n");
}

// -------------------------------------------------- prompts left unanswered --
// A run with options whose console input ends at a prompt that no option
// answered names the prompt and the option that answers it (status 2); the
// prompts before it were shown.
struct Unanswered {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string typed;   // console input, ending before the prompt
  std::string prompt;  // as the message names it
  std::string option;
};
void PrintTo(const Unanswered& c, std::ostream* os) { *os << c.name; }

class NoAnswer : public ::testing::TestWithParam<Unanswered> {};

TEST_P(NoAnswer, NamesThePromptAndItsOption) {
  const Unanswered& c = GetParam();
  TempDir dir;
  prepare_for(c.program, dir.path());
  RunOptions o;
  o.args = c.args;
  o.stdin_text = c.typed;
  const RunResult r = run_program(c.program, dir.path(), o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, c.program + ": no answer to \"" + c.prompt + "\": give --" + c.option + "\n");
  EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoAnswer,
    ::testing::Values(
        Unanswered{"FirstPrompt", "annealfit6s",
                   {"--code", "ugc.dat", "--ftol", "0.001", "--t", "100", "--m", "500", "--eta", "0.3"}, "",
                   "Enter sequence of random keystrokes (at least 8 chars)", "keys"},
        Unanswered{"AfterTypedAnswers", "annealfit6a", {"--keys", "!!!!!!!!", "--ftol", "1e-2"}, "ugc.dat\n1\n2\n",
                   "Starting point bit j", "start"},
        Unanswered{"LastPrompt", "annealfit9", {"--keys", "!!!!!!!!", "--code", "ugc.dat", "--ftol", "1e-2", "--start",
                   "1,2,3,1,2,3,1,2,3", "--t", "1", "--m", "5"}, "", "Enter eta", "eta"},
        Unanswered{"OnlyTheDirectory", "driftscore", {"-C", "."}, "",
                   "What file holds the Genetic Code you wish to use?", "code"},
        Unanswered{"ListPrompt", "stepweigh6v", {"--code", "ugc.dat"}, "0.1\n", "Weight #i?", "weights"},
        Unanswered{"TunerKeystrokes", "annealtune", {"--dir", "."}, "",
                   "Enter sequence of random keystrokes (at least 8 chars)", "keys"}),
    [](const auto& info) { return info.param.name; });

// Without options the same end of console input is the record layer's
// end-of-file diagnostic, as it always was.
TEST(NoAnswer, WithoutOptionsTheRecordDiagnostic) {
  TempDir dir;
  prepare_for("driftscore", dir.path());
  const RunResult r = run_program("driftscore", dir.path(), "");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("no answer"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("end of file"), std::string::npos) << r.err;
}

// ----------------------------------------------------------------- --go --
// A pausing program with --go and no terminal at all: each pause writes the
// three messages of a typed go; without --go the same run cannot go on.
TEST(Go, AnswersEveryPauseWithoutATerminal) {
  TempDir dir;
  prepare_for("weighprobe2", dir.path());
  RunOptions o;
  o.args = {"--code", "ugc.dat", "--weights", "0,0,0,0,0,0", "--go"};
  const RunResult r = run_program("weighprobe2", dir.path(), o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kPauseGo);

  o.args.pop_back();
  const RunResult without = run_program("weighprobe2", dir.path(), o);
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.err, "PAUSE  statement executed\ns_paus: can't open con!\n");
  EXPECT_EQ(without.out, r.out);
}

// ---------------------------------------------------- wrong command lines --
struct BadLine {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string problem;  // the message between "PROGRAM: " and " (see PROGRAM --help)"
};
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }

class WrongCommandLine : public ::testing::TestWithParam<BadLine> {};

// One line naming the option and the problem, status 2, nothing on console
// output, and the working directory exactly as it was: no file created,
// changed or cut (the result files hold earlier content).
TEST_P(WrongCommandLine, StartsNothing) {
  const BadLine& c = GetParam();
  TempDir dir;
  prepare_for(c.program, dir.path());
  for (std::string_view f : suite::find(c.program)->writes) {
    if (f.find(' ') == std::string_view::npos) write_file(dir / std::string(f), "earlier content\n");
  }
  const auto before = snapshot(dir.path());
  RunOptions o;
  o.args = c.args;
  o.stdin_text = "!!!!!!!!\nugc.dat\n";
  const RunResult r = run_program(c.program, dir.path(), o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, c.program + ": " + c.problem + " (see " + c.program + " --help)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(differing(snapshot(dir.path()), before), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongCommandLine,
    ::testing::Values(
        BadLine{"UnknownOption", "annealfit6a", {"--temperature", "5"}, "--temperature: not an option of annealfit6a"},
        BadLine{"UnknownShortOption", "matprep", {"-x"}, "\"-x\": unknown option"},
        BadLine{"Argument", "matprep", {"plomad.dat"}, "\"plomad.dat\": unexpected argument"},
        BadLine{"MissingValue", "annealfit6a", {"--keys", "abcdefgh", "--ftol"}, "--ftol: needs a value"},
        BadLine{"NotANumber", "annealfit6a", {"--ftol", "0.0x1"}, "--ftol: \"0.0x1\" is not a number"},
        BadLine{"TwoValues", "annealfit6a", {"--t", "1 2"}, "--t: \"1 2\" is not a number"},
        BadLine{"BadExponent", "annealfit9", {"--eta", "1e"}, "--eta: \"1e\" is not a number"},
        BadLine{"NotAnInteger", "annealfit6c", {"--m", "2.5"}, "--m: \"2.5\" is not an integer"},
        BadLine{"IntegerOutOfRange", "annealfit6c", {"--m", "2147483648"}, "--m: \"2147483648\" is not an integer"},
        BadLine{"ListTooShort", "annealfit6a", {"--start", "1,2,3"},
                "--start: needs 6 numbers separated by commas, got 3"},
        BadLine{"ListTooLong", "stepweigh6", {"--weights", "1,2,3,4,5,6,7"},
                "--weights: needs 6 numbers separated by commas, got 7"},
        BadLine{"ListValue", "stepweigh9", {"--weights", "1,2,3,4,5,6,7,8,x"}, "--weights: \"x\" is not a number"},
        BadLine{"ListEmptyValue", "weighprobe", {"--weights", "1,2,,4,5,6"}, "--weights: \"\" is not a number"},
        BadLine{"NameTooLong", "weighprobe2", {"--code", "geneticcode.dat"},
                "--code: file name \"geneticcode.dat\" is longer than 14 characters"},
        BadLine{"NameWithBlank", "driftscore", {"--code", "ugc .dat"},
                "--code: \"ugc .dat\" holds a blank, comma, slash, quote or asterisk"},
        BadLine{"NoSuchFile", "driftscore", {"--code", "nosuch.dat"}, "--code: no file \"nosuch.dat\""},
        BadLine{"NoPromptForIt", "weighprobe", {"--ftol", "1"}, "--ftol: not an option of weighprobe"},
        BadLine{"PromptReadsNothing", "annealtune", {"--code", "ugc.dat"}, "--code: not an option of annealtune"},
        BadLine{"NoPausesToAnswer", "stepweigh6", {"--go"}, "--go: stepweigh6 never pauses"},
        BadLine{"FlagWithValue", "weighprobe", {"--go=yes"}, "--go: takes no value"},
        BadLine{"KeysTooShort", "annealfit6a", {"--keys", "abcdefg"}, "--keys: needs at least 8 characters, got 7"},
        BadLine{"KeysWithComma", "annealtune", {"--keys", "abc,defgh"},
                "--keys: \"abc,defgh\" holds a blank, comma, slash, quote or asterisk"},
        BadLine{"SeedTextTooShort", "codeanneal", {"--keys", "kelvo"}, "--keys: needs at least 8 characters, got 5"},
        BadLine{"SeedZero", "driftscore", {"--seed", "0"}, "--seed: \"0\" is not a whole number from 1 to 2147483646"},
        BadLine{"SeedTooLarge", "driftscore2", {"--seed", "2147483647"},
                "--seed: \"2147483647\" is not a whole number from 1 to 2147483646"},
        BadLine{"SeedNotANumber", "driftscore", {"--seed", "7x"}, "--seed: \"7x\" is not a whole number from 1 to 2147483646"},
        BadLine{"SeedElsewhere", "annealfit6a", {"--seed", "7"}, "--seed: not an option of annealfit6a"},
        BadLine{"GivenTwice", "annealfit6a", {"--ftol", "1", "--ftol=2"}, "--ftol: given more than once"},
        BadLine{"NoSuchDirectory", "matprep", {"-C", "no/such/dir"},
                "-C: cannot work in \"no/such/dir\": No such file or directory"},
        // The file is looked for in the directory the run works in.
        BadLine{"FileOutsideTheRunDirectory", "weighprobe2", {"--dir", "/", "--code", "ugc.dat"},
                "--code: no file \"ugc.dat\""}),
    [](const auto& info) { return info.param.name; });

// ------------------------------------------------------- help and version --
struct DialogueCase {
  std::string program;
  std::vector<std::string> entries;  // the dialogue lines of --help: the option and its kind, or "(no answer)"
};
void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.program; }

const std::vector<std::string> kAnneal6 = {"--keys TEXT", "--code FILE",         "--ftol REAL", "(no answer)",
                                           "--start R,R,R,R,R,R", "--t REAL", "--m INT",    "--eta REAL"};
const std::vector<std::string> kAnneal9 = {"--keys TEXT", "--code FILE", "--ftol REAL", "(no answer)",
                                           "--start R,R,R,R,R,R,R,R,R", "--t REAL", "--m INT", "--eta REAL"};
const std::vector<std::string> kWeights6 = {"--code FILE", "--weights R,R,R,R,R,R"};
const std::vector<std::string> kWeights9 = {"--code FILE", "--weights R,R,R,R,R,R,R,R,R"};

// The entries of the dialogue section of a help text, in order.
std::vector<std::string> dialogue_entries(const std::string& help) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : split_lines(help)) {
    if (l.starts_with("Dialogue")) in = true;
    if (!in) continue;
    if (l.empty()) break;
    if (l.starts_with("  --") || l.starts_with("  (no answer)")) out.push_back(l.substr(2, l.find("  ", 2) - 2));
  }
  return out;
}

class Help : public ::testing::TestWithParam<DialogueCase> {};

// --help lists exactly the program's dialogue in order, its usage line, its
// files, and ends with the version; it runs nothing and touches no file.
TEST_P(Help, ListsExactlyTheDialogue) {
  const DialogueCase& c = GetParam();
  TempDir dir;
  RunOptions o;
  o.args = {"--help"};
  const RunResult r = run_program(c.program, dir.path(), o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dialogue_entries(r.out), c.entries);
  const suite::Program& p = *suite::find(c.program);
  EXPECT_TRUE(r.out.starts_with("Usage: " + suite::usage_line(p) + "\n"));
  // The file lists may be broken over lines.
  auto flat = [](std::string_view text) {
    std::string f;
    for (char ch : text) {
      const bool blank = ch == ' ' || ch == '\n';
      if (!blank) f += ch;
      else if (!f.empty() && f.back() != ' ') f += ' ';
    }
    return f;
  };
  const std::string help = flat(r.out);
  for (std::string_view f : p.reads) EXPECT_NE(help.find(flat(f)), std::string::npos) << f;
  for (std::string_view f : p.writes) EXPECT_NE(help.find(flat(f)), std::string::npos) << f;
  EXPECT_NE(r.out.find("Example: " + c.program + " "), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\n" + c.program + " (genetic code bit-fit suite) " SUITE_VERSION "\n"));
  EXPECT_EQ(r.out.find("Keystrokes:") != std::string::npos,
            c.program.starts_with("anneal") || c.program == "codeanneal");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Help,
    ::testing::Values(DialogueCase{"matprep", {}}, DialogueCase{"annealfit6a", kAnneal6},
                      DialogueCase{"annealfit6s", kAnneal6}, DialogueCase{"annealfit6b", kAnneal6},
                      DialogueCase{"annealfit6c", kAnneal6}, DialogueCase{"annealfit6d", kAnneal6},
                      DialogueCase{"annealfit6x", kAnneal6}, DialogueCase{"annealfit9", kAnneal9},
                      DialogueCase{"annealfit9x", kAnneal9},
                      DialogueCase{"annealtune", {"--keys TEXT", "(no answer)", "(no answer)", "(no answer)",
                                                  "(no answer)", "(no answer)", "(no answer)"}},
                      DialogueCase{"codescore", {"(no answer)"}},
                      DialogueCase{"codeanneal", {"(no answer)", "(no answer)", "(no answer)", "(no answer)",
                                                  "(no answer)"}},
                      DialogueCase{"codelister", {}}, DialogueCase{"weighprobe", kWeights6},
                      DialogueCase{"weighprobe2", kWeights6}, DialogueCase{"weighprobe3", kWeights6},
                      DialogueCase{"stepweigh6", kWeights6}, DialogueCase{"stepweigh6p", kWeights6},
                      DialogueCase{"stepweigh9", kWeights9}, DialogueCase{"stepweigh9s", kWeights9},
                      DialogueCase{"stepweigh6v", kWeights6}, DialogueCase{"driftscore", {"--code FILE"}},
                      DialogueCase{"driftscore2", {"--code FILE"}}),
    [](const auto& info) { return info.param.program; });

// The table holds the 23 programs, each tested above and built.
TEST(Table, HoldsEveryProgramOnce) {
  std::set<std::string> names;
  for (const suite::Program& p : suite::programs()) names.insert(std::string(p.name));
  EXPECT_EQ(names.size(), 23u);
  EXPECT_EQ(names.size(), suite::programs().size());
  for (const std::string& n : names) EXPECT_TRUE(fs::exists(source_dir() / "programs" / n / "main.cpp")) << n;
  std::vector<std::string_view> in_order;
  for (const suite::Program& p : suite::programs()) in_order.push_back(p.name);
  EXPECT_TRUE(std::ranges::equal(in_order, suite::program_names()));
}

// Each program's one-line main runs its row among its own family's rows (and
// so links that family's library only): the family that holds the row is
// the one the main names.
TEST(Table, EveryProgramsMainNamesTheFamilyThatHoldsItsRow) {
  const std::pair<std::string_view, std::vector<suite::Program> (*)()> families[] = {
      {"annealing_fits", suite::annealing_fits}, {"list_fits", suite::list_fits},
      {"step_searches", suite::step_searches},   {"divergence_scorers", suite::divergence_scorers},
      {"input_tools", suite::input_tools}};
  std::size_t rows = 0;
  for (const auto& [family, rows_of] : families) {
    for (const suite::Program& p : rows_of()) {
      ++rows;
      const std::string main = read_file(source_dir() / "programs" / std::string(p.name) / "main.cpp");
      const std::string call = "suite::main(suite::" + std::string(family) + "(), \"" + std::string(p.name) + "\"";
      EXPECT_NE(main.find(call), std::string::npos) << p.name;
    }
  }
  EXPECT_EQ(rows, suite::programs().size());
}

TEST(Version, EveryProgramPrintsTheSuiteVersion) {
  TempDir dir;
  for (const suite::Program& p : suite::programs()) {
    RunOptions o;
    o.args = {"--version"};
    const RunResult r = run_program(std::string(p.name), dir.path(), o);
    EXPECT_EQ(r.status, 0) << p.name;
    EXPECT_EQ(r.out, std::string(p.name) + " (genetic code bit-fit suite) 1.1.0\n");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The command-line page lists each program's options as its usage line, so
// the two cannot drift apart.
TEST(Docs, CommandLinePageListsEveryProgramsOptions) {
  const std::string page = read_file(source_dir() / "docs" / "command-line.md");
  for (const suite::Program& p : suite::programs()) {
    std::string listed("`");
    listed.append(suite::usage_line(p)).append("`");
    EXPECT_NE(page.find(listed), std::string::npos) << listed;
  }
}

// ----------------------------------------------------------- replicates --
struct ReplicateRun {
  std::string out;
  std::map<std::string, std::string> files;
};

ReplicateRun run_with(const std::string& program, const std::vector<std::string>& args) {
  TempDir dir;
  prepare_for(program, dir.path());
  RunOptions o;
  o.args = args;
  const RunResult r = run_program(program, dir.path(), o);
  EXPECT_EQ(r.status, 0) << r.err;
  return {r.out, snapshot(dir.path())};
}

// --seed N starts the divergence scorers' generator from -N: --seed 5 is the
// run without the option, other seeds give other scrambled copies.
TEST(Replicates, SeedChoosesTheDivergedCopies) {
  for (const std::string program : {"driftscore", "driftscore2"}) {
    SCOPED_TRACE(program);
    const ReplicateRun plain = run_with(program, {"--code", "ugc.dat"});
    const ReplicateRun five = run_with(program, {"--code", "ugc.dat", "--seed", "5"});
    const ReplicateRun six = run_with(program, {"--code", "ugc.dat", "--seed", "6"});
    const ReplicateRun largest = run_with(program, {"--code", "ugc.dat", "--seed", "2147483646"});
    const std::string result = program == "driftscore" ? "seqscoresvdiverged.out" : "seqscoresvdiverged2.out";
    EXPECT_EQ(five.out, plain.out);
    EXPECT_EQ(differing(five.files, plain.files), "");
    EXPECT_NE(six.files.at(result), five.files.at(result));
    EXPECT_NE(largest.files.at(result), five.files.at(result));
    EXPECT_NE(largest.files.at(result), six.files.at(result));
  }
}

// Only characters 1, 7, 3 and 4 of the keystrokes count, through their
// product: texts differing elsewhere give the same run, a text with another
// first character another run.
TEST(Replicates, KeystrokesCountThroughTheProductOfFourCharacters) {
  auto anneal = [](const std::string& keys) {
    return run_with("annealfit6a", {"--keys", keys, "--code", "ugc.dat", "--ftol", "1e-3", "--start",
                                    "1,1,1,1,1,1", "--t", "100", "--m", "20", "--eta", "0.5"});
  };
  const ReplicateRun a1 = anneal("seed0001");
  const ReplicateRun a2 = anneal("seed0002");
  const ReplicateRun swapped = anneal("sede0001");  // characters 3 and 4 exchanged: the same product
  const ReplicateRun other = anneal("Seed0001");
  EXPECT_EQ(a2.out, a1.out);
  EXPECT_EQ(swapped.out, a1.out);
  EXPECT_EQ(differing(a2.files, a1.files), "");
  EXPECT_EQ(differing(swapped.files, a1.files), "");
  EXPECT_NE(other.out, a1.out);
  EXPECT_NE(other.files.at("sa6fpnewdist.out"), a1.files.at("sa6fpnewdist.out"));
}

// codeanneal --keys replaces its fixed seeding text under the same rule.
TEST(Replicates, CodeannealSeedingText) {
  const ReplicateRun plain = run_with("codeanneal", {});
  const ReplicateRun same_product = run_with("codeanneal", {"--keys", "kelvo3mx"});
  const ReplicateRun other = run_with("codeanneal", {"--keys", "Kelvo3ma"});
  EXPECT_EQ(same_product.out, plain.out);
  EXPECT_EQ(differing(same_product.files, plain.files), "");
  EXPECT_NE(other.files.at("allbcscores.out"), plain.files.at("allbcscores.out"));
}

// -------------------------------------------------------------- progress --
// The tuner over a reduced grid in a child process in `dir`; the error
// stream to a file, or to a pseudo-terminal.
RunResult run_tuner(const annealing::TuneGrid& grid, const fs::path& dir, bool err_on_terminal) {
  return run_in_child(dir, "!!!!!!!!\n", [&grid] { annealing::annealtune(grid); }, err_on_terminal);
}

// On a terminal error stream the progress line appears (the seeding draws,
// then run k of the grid's runs, rewritten in place) and is cleared at the
// end; console output and every file are byte-identical to the run without a
// terminal, whose error stream stays empty.
TEST(Progress, TerminalErrorStreamOnly) {
  const annealing::TuneGrid grid{.a_first = 10, .a_last = 10, .b_first = 4, .b_last = 5, .c_first = 1, .c_last = 81,
                           .c_step = 80};
  ASSERT_EQ(annealing::grid_size(grid), 4u);
  TempDir plain_dir, tty_dir;
  copy_example_workdir(plain_dir.path());
  copy_example_workdir(tty_dir.path());
  const RunResult plain = run_tuner(grid, plain_dir.path(), false);
  const RunResult tty = run_tuner(grid, tty_dir.path(), true);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(tty.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(tty.out, plain.out);
  EXPECT_EQ(differing(snapshot(tty_dir.path()), snapshot(plain_dir.path())), "");
  EXPECT_TRUE(tty.err.starts_with("\rseeding draw 1 of 1185921, 0:00 elapsed\033[K")) << tty.err;
  EXPECT_NE(tty.err.find("\rrun 1 of 4, "), std::string::npos) << tty.err;
  EXPECT_TRUE(tty.err.ends_with("\r\033[K")) << tty.err;
  EXPECT_EQ(tty.err.find('\n'), std::string::npos);
}

// Result records reach their files as they are made: a run killed outright
// (no handler can write what a buffer holds) leaves every record made before
// the kill in the file, as whole records.
TEST(ResultRecords, AnnealtuneParameterRecordIsInTheFileAtOnce) {
  TempDir dir;
  copy_example_workdir(dir.path());
  RunOptions o;
  o.args = {"--keys", "!!!!!!!!"};
  o.signal_when = "******final output********";  // written after the first run's parameter record
  o.signal_number = SIGKILL;
  o.timeout_seconds = 300;
  const RunResult r = run_program("annealtune", dir.path(), o);
  EXPECT_EQ(r.status, 128 + SIGKILL);
  const std::string params = read_file(dir / "findbestsaparams2.out");
  EXPECT_TRUE(params.starts_with("0.010000   1024.0     16.0 1.000000")) << params.substr(0, 200);
  EXPECT_EQ(params.size() % 103, 0u);
}

TEST(ResultRecords, CodescoreRecordsAreInTheFileAtOnce) {
  TempDir dir;
  copy_example_workdir(dir.path());
  ASSERT_EQ(run_program("codelister", dir.path()).status, 0);
  std::string list = read_file(dir / "bclist5.dat");
  for (int k = 8152; k < 65536; ++k) list += repeat(" **\n", 12);
  write_file(dir / "bclist.dat", list);
  const std::vector<std::string> table = split_lines(read_file(dir / "bitcodelist.prn"));
  RunOptions o;
  o.signal_when = position_records(400, table[399]);
  o.signal_number = SIGKILL;
  o.timeout_seconds = 300;
  const RunResult r = run_program("codescore", dir.path(), o);
  EXPECT_EQ(r.status, 128 + SIGKILL);
  const std::string scores = read_file(dir / "SCFallbcscores.out");
  EXPECT_GE(scores.size(), 84u * 300);  // most of the entries before the 400th
  EXPECT_EQ(scores.size() % 84, 0u);
  EXPECT_TRUE(scores.starts_with(table[0].substr(0, 16) + " ")) << scores.substr(0, 100);
}

TEST(Progress, LineText) {
  EXPECT_EQ(progress::line_text("run", 0, 330, 0.2), "run 1 of 330, 0:00 elapsed");
  EXPECT_EQ(progress::line_text("run", 10, 330, 65.0), "run 11 of 330, 1:05 elapsed, about 34:40 left");
  EXPECT_EQ(progress::line_text("entry", 40000, 40000, 4000.0), "entry 40000 of 40000, 1:06:40 elapsed, about 0:00 left");
}

}  // namespace
