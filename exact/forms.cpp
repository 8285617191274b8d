#include "exact/forms.h"

#include <array>

#include "families/probes.h"
#include "families/stepsearch.h"

namespace exact {

namespace {

namespace cd = bits::codings;
constexpr std::string_view kSa6 = "sa6fpnewdist.out";
constexpr std::string_view kFlipped = "saplomadflippedbits.out";
constexpr std::string_view kFlippedAll = "saallscorespflippedbits.out";

bits::Coding step6() { return stepsearch::coding_of(stepsearch::stepweigh6); }
bits::Coding step9() { return stepsearch::coding_of(stepsearch::stepweigh9); }

const std::array kRows = {
    FormRow{.program = "annealfit6a", .form = cost::forms::annealfit6a, .matrix_file = "plomadnewdist2.dat",
            .maxscore = true, .coding = cd::annealfit6a, .report = ReportTo::Files, .result_file = kSa6,
            .allscores_file = kSa6},
    FormRow{.program = "annealfit6b", .form = cost::forms::annealfit6b, .matrix_file = "plomadnewdist2.dat",
            .maxscore = true, .coding = cd::annealfit6b, .report = ReportTo::Files, .result_file = kSa6,
            .allscores_file = kSa6},
    FormRow{.program = "annealfit6c", .form = cost::forms::annealfit6c, .matrix_file = "plomadnewdist2.dat",
            .maxscore = true, .coding = cd::annealfit6c, .report = ReportTo::Files, .result_file = kSa6,
            .allscores_file = kSa6},
    FormRow{.program = "annealfit6d", .form = cost::forms::annealfit6d, .matrix_file = "plomadnewdist2.dat",
            .maxscore = true, .coding = cd::annealfit6d, .report = ReportTo::Files, .result_file = kSa6,
            .allscores_file = kSa6},
    FormRow{.program = "annealfit6s", .form = cost::forms::annealfit6s, .matrix_file = "plomadnewdist2.dat",
            .coding = cd::annealfit6s, .report = ReportTo::Files, .result_file = kSa6, .allscores_file = kSa6},
    FormRow{.program = "annealfit6x", .form = cost::forms::annealfit6x, .matrix_file = "plomad74100corrected.dat",
            .matrix_shift = 5.5f, .coding = cd::annealfit6x, .report = ReportTo::Files, .result_file = kFlipped,
            .allscores_file = kFlippedAll},
    FormRow{.program = "annealfit9", .form = cost::forms::annealfit9, .matrix_file = "plomadnewdist.dat",
            .coding = cd::annealfit9, .report = ReportTo::Files, .result_file = "sapnormnegdist.out",
            .allscores_file = "saallscorespnormnegdist.out"},
    FormRow{.program = "annealfit9x", .form = cost::forms::annealfit9x, .matrix_file = "plomad74100.dat",
            .coding = cd::annealfit9x, .report = ReportTo::Files, .result_file = kFlipped,
            .allscores_file = kFlippedAll},
    FormRow{.program = "annealtune", .form = cost::forms::annealtune, .matrix_file = "plomadnewdist.dat",
            .coding = cd::annealtune, .report = ReportTo::Files, .result_file = "sasearch6fs.out",
            .allscores_file = "sasearchallscores6fs2.out"},
    FormRow{.program = "codescore", .form = cost::forms::codescore, .matrix_file = "plomadnewdist.dat",
            .list_skips_stop_pairs = true},
    FormRow{.program = "codeanneal", .form = cost::forms::codeanneal, .matrix_file = "plomadnewdist2.dat",
            .maxscore = true, .report = ReportTo::LabelFile},
    FormRow{.program = "weighprobe", .form = stepsearch::weighprobe.form, .matrix_file = stepsearch::weighprobe.matrix_file,
            .maxscore = true, .coding = cd::weighprobe},
    FormRow{.program = "weighprobe2", .form = stepsearch::weighprobe2.form,
            .matrix_file = stepsearch::weighprobe2.matrix_file, .maxscore = true, .coding = cd::weighprobe},
    FormRow{.program = "weighprobe3", .form = stepsearch::weighprobe3.form,
            .matrix_file = stepsearch::weighprobe3.matrix_file, .maxscore = true, .coding = cd::weighprobe},
    FormRow{.program = "stepweigh6", .form = stepsearch::stepweigh6.form,
            .matrix_file = stepsearch::stepweigh6.matrix_file, .maxscore = true, .coding = step6},
    FormRow{.program = "stepweigh6p", .form = stepsearch::stepweigh6p.form,
            .matrix_file = stepsearch::stepweigh6p.matrix_file, .maxscore = true, .coding = step6},
    FormRow{.program = "stepweigh6v", .form = cost::forms::stepweigh6v, .matrix_file = "plomadnewdist.dat",
            .maxscore = true, .coding = cd::stepweigh6},
    FormRow{.program = "stepweigh9", .form = stepsearch::stepweigh9.form,
            .matrix_file = stepsearch::stepweigh9.matrix_file, .maxscore = true, .coding = step9},
    FormRow{.program = "stepweigh9s", .form = stepsearch::stepweigh9s.form,
            .matrix_file = stepsearch::stepweigh9s.matrix_file, .maxscore = true, .coding = step9},
};

}  // namespace

std::span<const FormRow> form_rows() { return kRows; }

const FormRow* find_form(std::string_view program) {
  for (const FormRow& row : kRows)
    if (row.program == program) return &row;
  return nullptr;
}

}  // namespace exact
