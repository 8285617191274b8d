/*
 * Holds the two list-fit rows and the steps they share. read_list() reads and checks the bit-code
 * list, and open_inputs() loads the matrix and opens the all-scores and result units.
 * for_each_entry() walks the list, rereading the genetic code and flip table into the shared
 * Workspace for each entry before building that entry's cost function from the Workspace fields.
 */
#include "families/listfit.h"

#include <array>
#include <cstdint>

#include "core/progress.h"
#include "core/record.h"
#include "core/units.h"

namespace listfit {

const ListFit kCodescore{.model = models::model_of("codescore"),
                         .list_file = "bclist.dat",
                         .entries = bcl::kScoreEntries,
                         .label = bcl::Label::Short16,
                         .allscores_file = "SCFsearchallscores6fs.out",
                         .result_file = "SCFallbcscores.out"};

const ListFit kCodeanneal{.model = models::model_of("codeanneal"),
                          .list_file = "bclist4.dat",
                          .entries = bcl::kAnnealEntries,
                          .label = bcl::Label::Full24,
                          .allscores_file = "sasearchallscores6fs.out",
                          .result_file = "allbcscores.out"};

// Rules are tried in order and the first failing one's message is returned; an empty string means
// the row can run.
std::string ListFit::check() const {
  const std::string_view matrix_file = model.matrix_file;
  if (model.form.nweights != 6)
    return "a list fit writes six weights per result record, its form has " + std::to_string(model.form.nweights);
  if (model.coding) return "a list fit takes its codings from the list";
  if (entries < 1) return "a list fit needs at least one entry";
  if (list_file.empty() || matrix_file.empty() || allscores_file.empty() || result_file.empty())
    return "a list fit names its list, matrix, all-scores and result files";
  // Both written files are compared with both read files, so neither output can overwrite the list
  // or the matrix.
  if (result_file == list_file || result_file == matrix_file || allscores_file == list_file ||
      allscores_file == matrix_file)
    return "a list fit writes over the list or the matrix it reads";
  return "";
}

bcl::BitCodeList read_list(const ListFit& fit) {
  bcl::BitCodeList list(fit.entries);
  list.read(fit.list_file, units::kResult);
  // Labels name report files, so none may equal one of these five names, including the genetic
  // code file every entry rereads.
  const std::array<std::string_view, 5> fixed_names = {fit.list_file, fit.model.matrix_file, "ugc.dat",
                                                       fit.allscores_file, fit.result_file};
  bcl::check_labels(list.entries(), fit.label, fit.list_file, fixed_names);
  return list;
}

void open_inputs(families::Workspace& ws, const ListFit& fit) {
  families::read_matrix(ws, fit.model);
  rec::open(units::kAllScores, fit.allscores_file);
  rec::open_result(units::kParameters, fit.result_file);
}

void for_each_entry(const ListFit& fit, const bcl::BitCodeList& list, families::Workspace& ws,
                    const std::function<void(int number, const std::string& label, const cost::Funk& funk)>& each) {
  progress::Line line("entry", static_cast<std::uint64_t>(list.size()));
  for (int number = 1; number <= list.size(); ++number) {
    // The line is updated with number - 1 before the entry is handled, so it counts finished
    // entries; placeholders still advance the count.
    line.update(static_cast<std::uint64_t>(number - 1));
    const bcl::Entry& entry = list[number - 1];
    // Skipped placeholders keep their list number, so the numbers passed to each stay list
    // positions, with gaps.
    if (entry.placeholder()) continue;
    const std::string label = bcl::begin_entry(number, entry, fit.label);
    families::read_code(ws, gc::GcName::FixedUgc, bcl::coding(entry, bits::FlipSense::Xor, fit.model.list_skips_stop_pairs));
    const cost::Funk funk(fit.model.form, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore,
                          {.result = units::kResult, .allscores = units::kAllScores});
    each(number, label, funk);
  }
}

}  // namespace listfit
