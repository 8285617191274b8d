// Test driver for the genetic code table and the cost function as the
// programs call them. Console dialogue (one value per answer):
//
//   table | raw | fixed | twice   the genetic code read with read_genetic_code
//                                 (raw: readinugc and convmat2num alone; fixed:
//                                 "ugc.dat"; twice: two readings, typed names),
//                                 then one record per codon: letters, name, number
//   report                        then a program's name; opens "result.out"
//                                 (21), loads "plomadnewdist.dat", opens
//                                 "allscores.out" (22), reads the genetic code,
//                                 builds the program's coding (a list program:
//                                 the counting order); then calls:
//                                 a report switch (-9 ends), the weights, and the
//                                 cost is written after "cost:"
//   figures                       the per-codon table of the figures
//                                 0.125 * codon index - 3, with F6.2 and F8.4
#include <array>
#include <string>

#include "core/bitcode.h"
#include "core/cost.h"
#include "core/genetic_code.h"
#include "core/matrix.h"
#include "core/record.h"
#include "suite/table.h"

namespace {

std::string word(std::size_t len) {
  std::string s(len, ' ');
  rec::read(rec::kInUnit, rec::chars(s, len));
  return std::string(rec::without_trailing_blanks(s));
}

void list_table(const gc::CodonTable& names, const gc::AminoNumbers& numbers) {
  for (int c = 0; c < 64; ++c) {
    const std::string codon = {gc::kBaseLetters[c % 4], gc::kBaseLetters[(c / 4) % 4], gc::kBaseLetters[c / 16]};
    rec::write(rec::kOutUnit, codon, " ", names[c], numbers[c]);
  }
}

// The report units are not the suite's usual ones, so a report that went
// anywhere but where its caller says would miss the files.
constexpr cost::ReportUnits kReportUnits{.result = 21, .allscores = 22};

void report_calls() {
  const suite::Program* program = suite::find(word(16));
  if (program == nullptr || !program->cost) rec::reject("costdriver: no program of that name fits weights");
  const suite::CostModel& d = *program->cost;
  const bits::Coding coding = d.coding ? *d.coding : bits::codings::counting_order(d.list_skips_stop_pairs);
  rec::open(kReportUnits.result, "result.out");
  mat::DistanceMatrix scoremat;
  mat::load_matrix(scoremat, "plomadnewdist.dat", 13);
  const float maxscore = mat::matrix_max(scoremat);
  rec::open(kReportUnits.allscores, "allscores.out");
  gc::CodonTable ugcmat;
  gc::AminoNumbers ugcnummat;
  std::string gcfilename;
  gc::read_genetic_code(ugcmat, ugcnummat, gcfilename, gc::GcName::Ask);
  const auto fmat = bits::build_codon_bits(coding);
  const auto xorcodemat = bits::build_flip_table(fmat, coding.sense, coding.skip_stop_pairs, ugcnummat);
  const cost::Funk funk(d.form, xorcodemat, ugcnummat, scoremat, maxscore, kReportUnits);
  for (;;) {
    std::int32_t outputyesno = 0;
    rec::read(rec::kInUnit, outputyesno);
    if (outputyesno == -9) return;
    std::array<float, 9> weights{};
    for (int n = 0; n < d.form.nweights; ++n) rec::read(rec::kInUnit, weights[n]);
    const float diff = funk(std::span<const float>(weights.data(), d.form.nweights), outputyesno);
    rec::write(rec::kOutUnit, "cost:", diff);
  }
}

}  // namespace

int main() {
  rec::init();
  const std::string mode = word(8);
  gc::CodonTable names;
  names.fill("   ");
  gc::AminoNumbers numbers{};
  std::string gcfilename;
  if (mode == "report") {
    report_calls();
  } else if (mode == "figures") {
    std::array<float, 64> figures;
    for (int c = 0; c < 64; ++c) figures[c] = 0.125f * static_cast<float>(c) - 3.0f;
    cost::write_codon_table(rec::kOutUnit, figures, "F6.2");
    cost::write_codon_table(rec::kOutUnit, figures, "F8.4");
  } else if (mode == "raw") {
    gc::readinugc(names, gcfilename, gc::GcName::Ask);
    gc::convmat2num(names, numbers);
    list_table(names, numbers);
  } else {
    const int readings = mode == "twice" ? 2 : 1;
    for (int r = 0; r < readings; ++r) {
      gc::read_genetic_code(names, numbers, gcfilename, mode == "fixed" ? gc::GcName::FixedUgc : gc::GcName::Ask);
      list_table(names, numbers);
    }
  }
  rec::stop();
}
