// The list fits (codescore, codeanneal): one fit per coding of a bit-code
// list, each entry's reports in a file named by its label, one result record
// per entry. What the two programs share is a ListFit row: the files, the
// label kind, and the program's cost model (its form, matrix and the stop
// rule of the flip table).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/bitcodelist.h"
#include "core/cost.h"
#include "families/workspace.h"
#include "models/cost_models.h"

namespace listfit {

struct ListFit {
  // The program's cost model row: form, matrix file (unit 13) and maximum,
  // and whether pairs with a stop codon get no flip table entry.
  models::CostModel model;
  std::string_view list_file;       // unit 12, read at start and closed
  int entries;                      // entries the list must hold
  bcl::Label label;                 // how an entry's label (and report file) is named
  std::string_view allscores_file;  // unit 14, opened and never written
  std::string_view result_file;     // unit 15, one record per entry

  // Empty when the row can run; otherwise what is wrong with it.
  std::string check() const;
};

// The two list fits (defined in listfit.cpp).
extern const ListFit kCodescore;
extern const ListFit kCodeanneal;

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
