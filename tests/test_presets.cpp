// The family presets: every row of the program table runs a preset that
// passes its family's check, and each check names what is wrong with a
// faulty preset (a coding narrower than the form, a search moving fewer
// weights than the form has, a result file written over an input, ...).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bitcode.h"

#include "families/annealfit.h"
#include "families/codeanneal.h"
#include "families/divergence.h"
#include "families/listfit.h"
#include "families/probes.h"
#include "families/stepsearch.h"
#include "models/cost_models.h"
#include "suite/table.h"

namespace {

// Walks every row of the program table. A row's check must exist exactly when the row is meant to
// have a preset, and a check that exists must return the empty string, which is the pass value.
TEST(Table, EveryPresetPassesItsCheck) {
  for (const suite::Program& p : suite::programs()) {
    // Only the input tools and the step-memory probe run without a preset.
    const bool has_preset = p.family != suite::Family::InputTool && p.name != "stepweigh6v";
    // ASSERT, not EXPECT, so the walk stops at the first row whose check is present when it should
    // not be, or absent when it should be, before anything calls a null check.
    ASSERT_EQ(p.check != nullptr, has_preset) << p.name;
    if (p.check != nullptr) {
      EXPECT_EQ(p.check(), "") << p.name;
    }
  }
}

// One faulty case: a shipped preset copied with a single field changed, and the exact text its
// check must return.
struct FaultyPreset {
  std::string name;
  std::function<std::string()> check;  // the check of a preset with one fault
  std::string message;
};

// Lets gtest print a failing parameter by its name instead of dumping the std::function's bytes.
void PrintTo(const FaultyPreset& c, std::ostream* os) { *os << c.name; }

class Presets : public testing::TestWithParam<FaultyPreset> {};

// The whole message must match, so any change of wording in a check shows up here.
TEST_P(Presets, CheckNamesTheFault) { EXPECT_EQ(GetParam().check(), GetParam().message); }

// Keeps 6a's coding but takes the 9-weight form from kAnnealfit9. The expected message shows that
// this coding has only 6 bits.
annealing::AnnealFit nine_weights_on_two_bit_codes() {
  annealing::AnnealFit fit = annealing::kAnnealfit6a;
  fit.model.form = annealing::kAnnealfit9.model.form;
  return fit;
}

// The last lambda names each generated test after its name field, so every name must be unique and
// usable as a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Presets,
    testing::Values(
        FaultyPreset{"AnnealFitCodingNarrowerThanForm", [] { return nine_weights_on_two_bit_codes().check(); },
                     "the form has 9 weights but the coding has 6 bits"},
        FaultyPreset{"AnnealFitWritesOverMatrix",
                     [] {
                       annealing::AnnealFit fit = annealing::kAnnealfit6b;
                       // The scores output now points at the file the fit reads its matrix from.
                       fit.model.allscores_file = fit.model.matrix_file;
                       return fit.check();
                     },
                     "an annealing fit writes over the matrix it reads"},
        FaultyPreset{"AnnealFitWithoutItsReportFiles",
                     [] {
                       annealing::AnnealFit fit = annealing::kAnnealfit9;
                       // The 9-weight fit is sent to a label file instead of its report files,
                       // which its check refuses.
                       fit.model.report = models::ReportTo::LabelFile;
                       return fit.check();
                     },
                     "an annealing fit writes its reports to its files"},
        FaultyPreset{"TuneGridEmptyRange",
                     [] { return annealing::TuneGrid{.b_first = 5, .b_last = 4}.check(); },
                     "a grid range ends before it starts"},
        FaultyPreset{"TuneGridZeroStep", [] { return annealing::TuneGrid{.c_step = 0}.check(); },
                     "the cooling divisor's step is at least 1"},
        FaultyPreset{"ListFitNineWeights",
                     [] {
                       listfit::ListFit fit = listfit::kCodescore;
                       // Result records hold six weights, so a 9-weight form cannot be written.
                       fit.model.form.nweights = 9;
                       return fit.check();
                     },
                     "a list fit writes six weights per result record, its form has 9"},
        FaultyPreset{"ListFitResultOverList",
                     [] {
                       listfit::ListFit fit = listfit::kCodeanneal;
                       // The result now writes over the list the fit reads.
                       fit.result_file = fit.list_file;
                       return fit.check();
                     },
                     "a list fit writes over the list or the matrix it reads"},
        FaultyPreset{"ListFitWithACodingOfItsOwn",
                     [] {
                       listfit::ListFit fit = listfit::kCodescore;
                       // A list fit must leave its coding unset, since its codings come from the
                       // list; setting one here is the fault.
                       fit.model.coding = bits::codings::counting_order(true);
                       return fit.check();
                     },
                     "a list fit takes its codings from the list"},
        FaultyPreset{"BatchAnnealShortSeedText",
                     [] { return codeanneal::BatchAnneal{.seed_text = "kelvo3"}.check(); },
                     "the seeding text has 6 characters, not 8"},
        FaultyPreset{"BatchAnnealFaultInItsList",
                     [] {
                       codeanneal::BatchAnneal b;
                       // The fault sits in the embedded list and is reported with the list fit's
                       // own message, so the batch check hands back its list's result.
                       b.list.entries = 0;
                       return b.check();
                     },
                     "a list fit needs at least one entry"},
        FaultyPreset{"StepSearchCodingNarrowerThanForm",
                     [] {
                       stepsearch::StepSearch s = stepsearch::stepweigh9;
                       // The 9-weight form is kept; the expected message shows that this coding
                       // gives 6 bits.
                       s.model.coding = bits::codings::counting_order(false);
                       return s.check();
                     },
                     "the form has 9 weights but the coding has 6 bits"},
        FaultyPreset{"StepSearchMovesTooFewWeights",
                     [] {
                       stepsearch::StepSearch s = stepsearch::stepweigh9s;
                       // The form still has 9 weights, but the search now moves only 6 of them.
                       s.search.nweights = 6;
                       return s.check();
                     },
                     "the search moves 6 weights, the form has 9"},
        FaultyPreset{"WeightProbeNineWeights",
                     [] {
                       probes::WeightProbe w = probes::weighprobe;
                       // Weight probes read six weights for their two-bit codes, so 9 is refused.
                       w.model.form.nweights = 9;
                       return w.check();
                     },
                     "a weight probe reads six weights for its two-bit codes, its form has 9"},
        FaultyPreset{"WeightProbeNineBitCodes",
                     [] {
                       probes::WeightProbe w = probes::weighprobe3;
                       // Any coding set on the probe is refused, whatever its width, because the
                       // probe brings two-bit codes of its own.
                       w.model.coding = bits::codings::nine_bit_xor(false);
                       return w.check();
                     },
                     "a weight probe has two-bit codes of its own"},
        FaultyPreset{"DivergenceResultIsAMatrix",
                     [] {
                       divergence::Preset d = divergence::kDriftscore2;
                       // The fault is reported with the name of the matrix file, so the result
                       // would overwrite one of the matrices the preset reads.
                       d.result_file = d.block4.file;
                       return d.check();
                     },
                     "the result file \"plomad74100corrected.dat\" is one of the matrices read"}),
    [](const testing::TestParamInfo<FaultyPreset>& info) { return info.param.name; });

}  // namespace
