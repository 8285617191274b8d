// The list fits (codescore, codeanneal): one fit per coding of a bit-code
// list, each entry's reports in a file named by its label, one result record
// per entry. What the two programs share is a ListFit row: the files, the
// label kind, the stop rule of the flip table and the cost form.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/bitcodelist.h"
#include "core/cost.h"
#include "families/workspace.h"

namespace listfit {

struct ListFit {
  std::string_view list_file;       // unit 12, read at start and closed
  int entries;                      // entries the list must hold
  bcl::Label label;                 // how an entry's label (and report file) is named
  bool skip_stop_pairs;             // pairs with a stop codon get no flip table entry
  std::string_view matrix_file;     // unit 13
  bool maxscore;                    // the matrix maximum handed to the cost
  std::string_view allscores_file;  // unit 14, opened and never written
  std::string_view result_file;     // unit 15, one record per entry
  cost::CostForm form;

  // Empty when the row can run; otherwise what is wrong with it.
  std::string check() const;
};

inline const ListFit kCodescore{.list_file = "bclist.dat",
                                .entries = bcl::kScoreEntries,
                                .label = bcl::Label::Short16,
                                .skip_stop_pairs = true,
                                .matrix_file = "plomadnewdist.dat",
                                .maxscore = false,
                                .allscores_file = "SCFsearchallscores6fs.out",
                                .result_file = "SCFallbcscores.out",
                                .form = cost::forms::sense_unreported};

inline const ListFit kCodeanneal{.list_file = "bclist4.dat",
                                 .entries = bcl::kAnnealEntries,
                                 .label = bcl::Label::Full24,
                                 .skip_stop_pairs = false,
                                 .matrix_file = "plomadnewdist2.dat",
                                 .maxscore = true,
                                 .allscores_file = "sasearchallscores6fs.out",
                                 .result_file = "allbcscores.out",
                                 .form = cost::forms::neighbour_result_only};

// Reads the list and checks that every label names a file of its own in the
// working directory (none of the fixed names).
bcl::BitCodeList read_list(const ListFit& fit);

// Reads the matrix into `ws`, opens the all-scores file and the result file.
void open_inputs(families::Workspace& ws, const ListFit& fit);

// For every entry that is not a placeholder, in list order, with a progress
// line: the entry's opening (position records, label, its report file on unit
// 12), the genetic code "ugc.dat" read again and the flip table of its coding
// (XOR sense), then fit(number, label, cost function of the row's form).
void for_each_entry(const ListFit& fit, const bcl::BitCodeList& list, families::Workspace& ws,
                    const std::function<void(int number, const std::string& label, const cost::Funk& funk)>& each);

}  // namespace listfit
