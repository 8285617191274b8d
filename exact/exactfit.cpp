/*
 * Finds and prints exactfit's results. load_inputs reads a code table and matrix into Inputs; for
 * each coding, make_funk builds a cost::Funk through the codon bits and the flip table, a Solver
 * solves compress(funk) for the exact rational optimum, and the weights are rounded to float to
 * get the form's own cost at them. A single Solver is shared across each sequence of fits (list
 * entries, coding classes, random codes). Results leave as TSV lines, returned or handed to a
 * LineSink. read_points and gap_lines parse a file a program wrote and compare its reported costs
 * with the optimum, accepting a value only when formatting it again gives back the exact text.
 */
#include "exact/exactfit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/bitcodelist.h"
#include "core/cost.h"
#include "core/progress.h"
#include "core/record.h"
#include "core/units.h"
#include "exact/random_codes.h"

namespace exact {

namespace {

// Record-layer unit numbers for the matrix read, the list read and the two report files.
constexpr int kMatrixUnit = units::kMatrix;
constexpr int kListUnit = units::kList;
constexpr int kResultUnit = units::kResult;
constexpr int kAllScoresUnit = units::kAllScores;
// A fit report's column header; read_points finds a report by this line, with one more leading
// blank, after a blank record.
constexpr std::string_view kReportHeader = "          T          C          A          G";

// The shortest text that reads back as the same value.
template <class T>
std::string shortest(T v) {
  // std::to_chars with no format or precision writes the shortest text that reads back to v; 64
  // bytes hold any float or double written that way.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return {buf, r.ptr};
}

// The single-precision value nearest to q.
float nearest_float(const mpq_class& q) {
  // get_d truncates toward zero and the float cast rounds a second time, so f can be one step from
  // the nearest float; the exact errors of f and its two neighbours are compared to correct that,
  // and on a tie the earlier candidate (f first) is kept.
  const float f = static_cast<float>(q.get_d());
  float best = f;
  mpq_class best_err = abs(mpq_class(static_cast<double>(f)) - q);
  for (float g : {std::nextafter(f, -INFINITY), std::nextafter(f, INFINITY)}) {
    const mpq_class err = abs(mpq_class(static_cast<double>(g)) - q);
    if (err < best_err) best = g, best_err = err;
  }
  return best;
}

// The nearest double (rounded toward zero first, then corrected).
double nearest_double(const mpq_class& q) {
  // get_d truncates, so d can be one step short of the nearest double; the exact rational errors
  // of d and its neighbours pick the nearest, d winning ties.
  const double d = q.get_d();
  double best = d;
  mpq_class best_err = abs(mpq_class(d) - q);
  for (double g : {std::nextafter(d, -INFINITY), std::nextafter(d, INFINITY)}) {
    const mpq_class err = abs(mpq_class(g) - q);
    if (err < best_err) best = g, best_err = err;
  }
  return best;
}

// Splits on whitespace; an all-blank line gives no tokens.
std::vector<std::string> tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// A real as the record layer reads one: single precision, correctly rounded;
// nothing for a text that is not one number or lies beyond single precision.
std::optional<float> real(std::string_view token) {
  float v = 0.0f;
  // from_chars takes no leading blank or '+', and reports a value beyond float's range as an
  // error, so both give nothing here.
  const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
  // Any character left after the number, such as a trailing comma, rejects the token.
  if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return std::nullopt;
  return v;
}

// Only spaces are removed; a tab stays and makes the token fail to parse.
std::string_view without_leading_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The value of a free-form item, when the token is exactly the text that a
// free-form write gives that value (a number cut short, or written in another
// form, is not what the program wrote).
std::optional<float> free_form_value(std::string_view token) {
  const auto v = real(token);
  // The round trip rejects a token such as "0.50" whenever real_text of that value, with its
  // leading blanks cut, is not that same text.
  if (!v || without_leading_blanks(rec::real_text(*v)) != token) return std::nullopt;
  return v;
}

// The value of a fixed-width field, when the field is exactly what `format`
// (one real edit descriptor, e.g. "(F10.4)") writes for that value.
std::optional<float> fixed_field_value(std::string_view field, std::string_view format) {
  const auto v = real(without_leading_blanks(field));
  if (!v) return std::nullopt;
  const rec::Item item[] = {*v};
  // formatted_text's record is compared with the field plus a line end, so the width, the digits
  // and the leading blanks must all match.
  if (rec::formatted_text(format, item) != std::string(field) + "\n") return std::nullopt;
  return v;
}

}  // namespace

// Each byte outside 0x20..0x7e, and the backslash, becomes four characters: a tab becomes "\x09",
// a backslash "\x5c".
std::string visible_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 0x20 && u < 0x7f && ch != '\\') {
      out.push_back(ch);
    } else {
      // The high nibble's digit first, then the low nibble's.
      out.append("\\x").push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

namespace {

// The flip table depends on the coding's codon bits, its flip sense and stop-pair rule and the
// code's amino numbers; the Funk then joins it with the form, the matrix and maxscore.
cost::Funk make_funk(const FormRow& row, const Inputs& in, const bits::Coding& coding) {
  const bits::CodonBits fmat = bits::build_codon_bits(coding);
  const bits::FlipTable table = bits::build_flip_table(fmat, coding.sense, coding.skip_stop_pairs, in.numbers);
  return cost::Funk(row.form, table, in.numbers, in.matrix, in.maxscore);
}

}  // namespace

Inputs load_inputs(const FormRow& row, std::string_view code_file, std::string_view matrix_file) {
  Inputs in;
  in.code_file = code_file;
  in.matrix_file = matrix_file;
  gc::CodonTable names;
  gc::read_named_genetic_code(names, in.numbers, code_file);
  mat::load_matrix(in.matrix, matrix_file, kMatrixUnit);
  // The form's shift is added to every matrix entry after loading.
  if (row.matrix_shift != 0.0f)
    for (float& x : in.matrix) x += row.matrix_shift;
  // Taken after the shift, so maxscore is the shifted matrix's maximum; forms without the flag
  // keep 0.
  if (row.maxscore) in.maxscore = mat::matrix_max(in.matrix);
  return in;
}

std::optional<bits::Coding> list_coding(const FormRow& row, std::string_view bits24) {
  // Exactly 24 characters, each '0' or '1'; anything else gives nothing rather than a rejection,
  // so callers choose the message.
  if (bits24.size() != 24 || bits24.find_first_not_of("01") != std::string_view::npos) return std::nullopt;
  bcl::Entry e;
  for (int p = 0; p < 3; ++p)
    for (int n = 0; n < 4; ++n) {
      // Eight characters per position, two per base: position 2 (p = 1), base C (n = 1) takes
      // characters 10 and 11. The entry is indexed base first, codes[n][p].
      const std::size_t at = static_cast<std::size_t>(8 * p + 2 * n);
      e.codes[n][p] = {bits24[at], bits24[at + 1]};
    }
  return bcl::coding(e, bits::FlipSense::Xor, row.list_skips_stop_pairs);
}

// Only the first `width` characters of each code are kept, position by position, so 12 codes of
// width 2 give 24 characters and of width 3 give 36.
std::string coding_text(const bits::Coding& coding) {
  std::string s;
  for (const auto& position : coding.codes)
    for (const auto& code : position) s.append(code.data(), static_cast<std::size_t>(coding.width));
  return s;
}

Fit fit(const FormRow& row, const Inputs& in, const bits::Coding& coding) {
  Solver solver;
  // A fresh Solver, so nothing is carried in from an earlier fit.
  return fit(row, in, coding, solver);
}

Fit fit(const FormRow& row, const Inputs& in, const bits::Coding& coding, Solver& solver) {
  const cost::Funk funk = make_funk(row, in, coding);
  Fit f;
  f.coding = coding_text(coding);
  f.pairs = funk.pair_count();
  // The optimum is exact (rationals); the float weights below are what a program would hold.
  f.optimum = solver.solve(compress(funk), row.form.nweights);
  for (const mpq_class& w : f.optimum.weights) f.weights_f32.push_back(nearest_float(w));
  // The form's own cost at the rounded weights, so it can differ from the exact optimum.
  f.cost_f32 = funk.cost(f.weights_f32);
  return f;
}

std::string tsv_header(int nweights) {
  // The columns match tsv_line's fields, one wN column per weight.
  std::string s = "form\tcode\tmatrix\tcoding\tpairs\toptimum\tcost_f32";
  for (int i = 1; i <= nweights; ++i) s += "\tw" + std::to_string(i);
  return s;
}

std::string tsv_line(const FormRow& row, const Inputs& in, const Fit& f) {
  std::vector<std::string> fields{std::string(row.program), in.code_file, in.matrix_file, f.coding,
                                  std::to_string(f.pairs), decimal_text(f.optimum.cost, 6), shortest(f.cost_f32)};
  // The weights are written as their nearest doubles, not the float values cost_f32 used.
  for (const mpq_class& w : f.optimum.weights) fields.push_back(shortest(nearest_double(w)));
  std::string s;
  for (const std::string& field : fields) {
    if (!s.empty()) s.push_back('\t');
    s.append(field);
  }
  return s;
}

void write_report(const FormRow& row, const Inputs& in, const bits::Coding& coding, const Fit& f) {
  // A copy with console output switched off, so the report call writes only to its files.
  FormRow quiet = row;
  quiet.form.console = cost::Console::None;
  const cost::Funk funk = make_funk(quiet, in, coding);
  switch (row.report) {
    case ReportTo::Nothing:
      return;
    case ReportTo::Files:
      // Both units are opened before the report call and closed after it; funk's call with 1
      // writes the report into them.
      rec::open(kResultUnit, row.result_file);
      rec::open(kAllScoresUnit, row.allscores_file);
      funk(f.weights_f32, 1);
      rec::close(kAllScoresUnit);
      rec::close(kResultUnit);
      return;
    case ReportTo::LabelFile:
      rec::open(kResultUnit, f.coding);
      funk(f.weights_f32, 1);  // the form closes the file after its report
      return;
  }
}

namespace {

// The record that opens a step-memory search's report block: the weights in
// fields of 6 characters (F6.3, so a minus sign may touch the field before),
// then the cost in 10 (F10.4).
std::optional<ReportedPoint> step_memory_record(const std::string& line, int nweights) {
  // The record's length alone fixes the field bounds: with 3 weights it is 3 × 6 + 10 = 28
  // characters, weights at 0, 6 and 12 and the cost at 18.
  constexpr std::size_t kWeightField = 6, kCostField = 10;
  const std::size_t n = static_cast<std::size_t>(nweights);
  if (line.size() != n * kWeightField + kCostField) return std::nullopt;
  ReportedPoint p{.kind = "report"};
  // The last pass (k == n) reads the cost field with the wider format.
  for (std::size_t k = 0; k <= n; ++k) {
    const std::string_view field = std::string_view(line).substr(k * kWeightField, k < n ? kWeightField : kCostField);
    const auto v = fixed_field_value(field, k < n ? "(F6.3)" : "(F10.4)");
    if (!v) return std::nullopt;
    if (k < n)
      p.weights.push_back(*v);
    else
      p.cost = *v;
  }
  return p;
}

// A final simplex record: the weights (F8.5, each followed by a blank),
// "diff: " and the cost (F10.4), exactly as the fit writes it.
std::optional<ReportedPoint> simplex_record(const std::string& line, int nweights) {
  const std::vector<std::string> t = tokens(line);
  const auto diff = std::find(t.begin(), t.end(), "diff:");
  // "diff:" must be token nweights with exactly one token after it: with 2 weights, "w1 w2 diff:
  // c" has it at index 2 and 4 − 2 = 2.
  if (diff == t.end() || diff - t.begin() != nweights || t.end() - diff != 2) return std::nullopt;
  ReportedPoint p{.kind = "simplex"};
  rec::ItemList items;
  for (auto it = t.begin(); it != diff; ++it) {
    const auto v = real(*it);
    if (!v) return std::nullopt;
    p.weights.push_back(*v);
    items.add(*v);
    items.add(" ");
  }
  const auto c = real(t.back());
  if (!c) return std::nullopt;
  p.cost = *c;
  items.add("diff: ");
  items.add(*c);
  // With 2 weights the format is "(2(F8.5,A1),A6,F10.4)"; writing the parsed items again must give
  // back the line exactly, so spacing or rounded digits that differ reject it.
  const std::string format = "(" + std::to_string(nweights) + "(F8.5,A1),A6,F10.4)";
  if (rec::formatted_text(format, items.items()) != line + "\n") return std::nullopt;
  return p;
}

// A point from free-form values: the weights, then the cost.
std::optional<ReportedPoint> free_form_point(std::string kind, const std::vector<std::string>& values, int nweights) {
  ReportedPoint p{.kind = std::move(kind)};
  for (std::size_t k = 0; k <= static_cast<std::size_t>(nweights); ++k) {
    // Reads nweights + 1 values, weights then cost; callers gather exactly that many or more.
    const auto v = free_form_value(values.at(k));
    if (!v) return std::nullopt;
    if (k < static_cast<std::size_t>(nweights))
      p.weights.push_back(*v);
    else
      p.cost = *v;
  }
  return p;
}

}  // namespace

std::vector<ReportedPoint> read_points(std::string_view filename, int nweights, bool closing_record) {
  // All lines are read first so the search can look back from a header to the records before it.
  std::ifstream file{std::string(filename)};
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);

  std::vector<ReportedPoint> points;
  const std::size_t need = static_cast<std::size_t>(nweights) + 2;  // weights, cost, variance figure
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A simplex record is taken as it is and the line is not examined further.
    if (auto p = simplex_record(lines[i], nweights)) {
      points.push_back(*p);
      continue;
    }
    // A fit report: its first record (possibly wrapped), an empty record, the header.
    if (lines[i] != " " + std::string(kReportHeader) || i < 2 || !rec::without_trailing_blanks(lines[i - 1]).empty()) continue;
    std::vector<std::string> values;
    // Starts at i − 2 (k is decremented before use) and walks back, prepending each line's tokens,
    // until a blank line or need values; this rejoins a first record wrapped over several lines.
    // The last line taken can bring the count above need.
    for (std::size_t k = i - 1; k-- > 0 && values.size() < need;) {
      const std::vector<std::string> lt = tokens(lines[k]);
      if (lt.empty()) break;
      values.insert(values.begin(), lt.begin(), lt.end());
    }
    // Any other count falls back to reading the line two above the header as one fixed-width
    // step-memory record.
    if (values.size() != need) {
      if (auto p = step_memory_record(lines[i - 2], nweights)) points.push_back(*p);
      continue;
    }
    if (!free_form_value(values.back())) continue;  // the variance figure
    // The variance figure is only checked, then left out: free_form_point reads the first nweights
    // + 1 values.
    if (auto p = free_form_point("report", values, nweights)) points.push_back(*p);
  }
  // The closing record is looked for only when nothing else was found and the caller asked for it.
  if (!points.empty() || !closing_record) return points;

  // A step search's console transcript ends with the record of its best
  // weights and best cost (possibly wrapped), the file with its line end.
  if (file.clear(), file.seekg(-1, std::ios::end), file.get() != '\n') return points;
  std::vector<std::string> values;
  // Walks back from the last line for nweights + 1 values, stopping at a blank line or at a line
  // with any token that is not a real.
  for (std::size_t k = lines.size(); k-- > 0 && values.size() < need - 1;) {
    const std::vector<std::string> lt = tokens(lines[k]);
    if (lt.empty() || !std::all_of(lt.begin(), lt.end(), [](const std::string& t) { return real(t).has_value(); }))
      break;
    values.insert(values.begin(), lt.begin(), lt.end());
  }
  // Only an exact count is taken; more values, from a longer last line, give no point.
  if (values.size() == need - 1)
    if (auto p = free_form_point("search", values, nweights)) points.push_back(*p);
  return points;
}

std::vector<std::string> gap_lines(const std::vector<ReportedPoint>& points, const mpq_class& optimum) {
  std::vector<std::string> out{"point\tkind\tcost\toptimum\tgap"};
  int n = 0;
  for (const ReportedPoint& p : points) {
    std::string gap;
    if (!std::isfinite(p.cost)) {
      gap = "none";  // a point whose cost overflowed has no gap
    } else if (const mpq_class c(static_cast<double>(p.cost)); optimum != 0) {
      char buf[64];
      const double g = mpq_class((c - optimum) / optimum).get_d();
      const auto r = std::to_chars(buf, buf + sizeof buf, g, std::chars_format::scientific, 4);
      gap.assign(buf, r.ptr);
    } else {
      // With a zero optimum no ratio exists: "0" when the cost is zero too, otherwise "inf"
      // whatever the cost's sign.
      gap = c == 0 ? "0" : "inf";
    }
    // Points are numbered from 1 in the given order, and the optimum is repeated on every line.
    out.push_back(std::to_string(++n) + "\t" + p.kind + "\t" + shortest(p.cost) + "\t" + decimal_text(optimum, 6) +
                  "\t" + gap);
  }
  return out;
}

std::vector<std::string> list_lines(const FormRow& row, const Inputs& in, std::string_view list_file) {
  // Entries are twelve codes, one per line; empty lines are passed over.
  std::ifstream file{std::string(list_file)};
  int codes = 0;
  // Counting non-blank lines first sizes the list: 25 such lines reject the file, 24 make two
  // entries.
  for (std::string line; std::getline(file, line);) codes += !rec::without_trailing_blanks(line).empty();
  if (codes % 12 != 0)
    rec::reject("exactfit: bit-code list \"" + std::string(list_file) + "\" holds " + std::to_string(codes) +
                " codes, not whole entries of twelve");
  bcl::BitCodeList list(codes / 12);
  list.read(list_file, kListUnit);

  struct Ranked {
    mpq_class cost;
    std::string line;
  };
  // Every entry is checked as --coding is checked, before anything is fitted.
  std::vector<bits::Coding> codings;
  // All entries are checked before any fitting starts, so a bad entry fails the run at once; the
  // number in the message is the 1-based list position, placeholders counted.
  for (std::size_t i = 0; i < list.entries().size(); ++i) {
    const bcl::Entry& e = list.entries()[i];
    if (e.placeholder()) continue;
    const std::string label = bcl::label(e, bcl::Label::Full24);
    const std::optional<bits::Coding> coding = list_coding(row, label);
    if (!coding)
      rec::reject("exactfit: --list: \"" + std::string(list_file) + "\" entry " + std::to_string(i + 1) + ": \"" +
                  visible_text(label) + "\" is not 24 bits of 0 and 1");
    codings.push_back(*coding);
  }
  std::vector<Ranked> ranked;
  Solver solver;
  progress::Line progress("coding", codings.size());
  for (const bits::Coding& coding : codings) {
    // The progress line shows how many fits are done before this one.
    progress.update(ranked.size());
    const Fit f = fit(row, in, coding, solver);
    ranked.push_back({f.optimum.cost, tsv_line(row, in, f)});
  }
  // Stable, so equal optima keep list order.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.cost < b.cost; });
  std::vector<std::string> out{tsv_header(row.form.nweights)};
  for (Ranked& r : ranked) out.push_back(std::move(r.line));
  return out;
}

// True when the form has no fixed coding (the list forms) or its fixed coding has width 2.
bool has_two_bit_coding(const FormRow& row) { return !row.coding || row.coding->width == 2; }

bits::Coding coding_of(const FormRow& row, Code24 coding) {
  bits::Coding c;
  c.width = 2;
  const std::string text = code24_text(coding);
  for (std::size_t p = 0; p < 3; ++p)
    for (std::size_t n = 0; n < 4; ++n) c.codes[p][n] = {text[8 * p + 2 * n], text[8 * p + 2 * n + 1], '0'};
  // A fixed coding's sense and stop-pair rule are kept; otherwise Xor and the list forms'
  // stop-pair rule are used.
  c.sense = row.coding ? row.coding->sense : bits::FlipSense::Xor;
  c.skip_stop_pairs = row.coding ? row.coding->skip_stop_pairs : row.list_skips_stop_pairs;
  return c;
}

Code24 code24_of(const bits::Coding& coding) {
  Code24 c = 0;
  for (const auto& position : coding.codes)
    for (const auto& code : position) c = (c << 2) | (code[0] == '1' ? 2u : 0u) | (code[1] == '1' ? 1u : 0u);
  return c;
}

namespace {

std::vector<ClassFit> fit_class_list(const FormRow& row, const Inputs& in, const std::vector<CodingClass>& classes,
                                     std::string_view progress_what) {
  Solver solver;
  std::optional<progress::Line> progress;
  if (!progress_what.empty()) progress.emplace(progress_what, classes.size());
  std::vector<ClassFit> fits;
  for (const CodingClass& c : classes) {
    if (progress) progress->update(fits.size());
    const cost::Funk funk = make_funk(row, in, coding_of(row, c.representative));
    // Each class is fitted at its representative's coding.
    fits.push_back({c, funk.pair_count(), solver.solve(compress(funk), row.form.nweights)});
  }
  return fits;
}

std::string joined(const std::vector<std::string>& fields) {
  std::string s;
  for (const std::string& field : fields) {
    if (!s.empty()) s.push_back('\t');
    s.append(field);
  }
  return s;
}

void append_weights(std::vector<std::string>& fields, const std::vector<mpq_class>& weights) {
  for (const mpq_class& w : weights) fields.push_back(shortest(nearest_double(w)));
}

std::string weight_columns(int nweights) {
  std::string s;
  // One tab-led column per weight, "w1" to "wN".
  for (int i = 1; i <= nweights; ++i) s += "\tw" + std::to_string(i);
  return s;
}

}  // namespace

std::vector<ClassFit> fit_classes(const FormRow& row, const Inputs& in, CodingSpace space,
                                  std::string_view progress_what) {
  return fit_class_list(row, in, coding_classes(space), progress_what);
}

std::vector<std::size_t> class_ranking(const std::vector<ClassFit>& fits) {
  std::vector<std::size_t> order(fits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices into fits, not fits themselves; stable, so equal optima keep class order.
  std::stable_sort(order.begin(), order.end(),
                   [&fits](std::size_t a, std::size_t b) { return fits[a].optimum.cost < fits[b].optimum.cost; });
  return order;
}

void all_codings_lines(const FormRow& row, const Inputs& in, CodingSpace space, bool expand, const LineSink& out) {
  const std::vector<ClassFit> fits = fit_classes(row, in, space, "coding class");
  const std::vector<std::size_t> ranking = class_ranking(fits);
  out("form\tcode\tmatrix\tcoding\tclass_size\tpairs\toptimum" + weight_columns(row.form.nweights));
  const auto line = [&](const ClassFit& f, Code24 coding, const std::vector<mpq_class>& weights) {
    std::vector<std::string> fields{std::string(row.program), in.code_file, in.matrix_file, code24_text(coding),
                                    std::to_string(f.coding_class.size), std::to_string(f.pairs),
                                    decimal_text(f.optimum.cost, 6)};
    append_weights(fields, weights);
    out(joined(fields));
  };
  if (!expand) {
    // One line per class, carrying its representative and its optimal weights.
    for (const std::size_t i : ranking) line(fits[i], fits[i].coding_class.representative, fits[i].optimum.weights);
    return;
  }
  // Runs of classes with equal optima, their members merged in coding order.
  for (std::size_t start = 0; start < ranking.size();) {
    std::size_t end = start + 1;
    while (end < ranking.size() && fits[ranking[end]].optimum.cost == fits[ranking[start]].optimum.cost) ++end;
    std::vector<std::pair<Code24, std::size_t>> members;  // coding, class
    for (std::size_t r = start; r < end; ++r)
      for (const Code24 m : class_members(fits[ranking[r]].coding_class.representative))
        members.emplace_back(m, ranking[r]);
    // The pairs sort by coding value, then by class index, so a run's members are listed by coding
    // across all its classes.
    std::sort(members.begin(), members.end());
    for (const auto& [coding, k] : members)
      line(fits[k], coding, member_weights(fits[k].optimum.weights, class_place(coding).swapped));
    start = end;
  }
}

void random_codes_lines(const FormRow& row, const Inputs& in, const RandomCodesRun& run, const LineSink& out) {
  // Classes are built only when a space is given; with a fixed coding none are needed.
  const std::vector<CodingClass> classes = run.space ? coding_classes(*run.space) : std::vector<CodingClass>{};
  Solver solver;
  struct Best {
    std::string coding;
    Optimum optimum;
  };
  // The optimum of a code: the given coding's, or the best class's (the
  // first in class order among equal optima).
  const auto best_of = [&](const gc::AminoNumbers& numbers) {
    // A copy of the inputs with the permuted code's amino numbers; the matrix and names stay as
    // given.
    Inputs code = in;
    code.numbers = numbers;
    Best best;
    if (run.coding) {
      best.coding = coding_text(*run.coding);
      best.optimum = solver.solve(compress(make_funk(row, code, *run.coding)), row.form.nweights);
      return best;
    }
    bool first = true;
    for (const CodingClass& c : classes) {
      Optimum o = solver.solve(compress(make_funk(row, code, coding_of(row, c.representative))), row.form.nweights);
      // The strict comparison keeps the first class in class order among equal optima.
      if (first || o.cost < best.optimum.cost) best = {code24_text(c.representative), std::move(o)};
      first = false;
    }
    return best;
  };
  const auto line = [&](std::uint64_t index, const Permutation& taken, const Best& b) {
    std::vector<std::string> fields{std::to_string(index), permutation_text(taken), decimal_text(b.optimum.cost, 6),
                                    b.coding};
    append_weights(fields, b.optimum.weights);
    out(joined(fields));
  };

  out("index\tpermutation\toptimum\tcoding" + weight_columns(row.form.nweights));
  const Best given = best_of(in.numbers);
  line(0, identity_permutation(), given);
  std::uint64_t below = 0, at_or_below = 0;
  progress::Line progress("random code", run.count);
  // Indices run from first to first + count − 1; each permutation is drawn from the code's
  // numbers, the seed and the index k.
  for (std::uint64_t k = run.first; k < run.first + run.count; ++k) {
    progress.update(k - run.first);
    const Permutation taken = draw_permutation(in.numbers, run.seed, k);
    const gc::AminoNumbers numbers = permuted_code(in.numbers, taken);
    if (run.write_codes) {
      // Each code's table goes to "random<k>.dat" in the given folder, one line per record.
      const std::string file = (std::filesystem::path(*run.write_codes) / ("random" + std::to_string(k) + ".dat")).string();
      constexpr int kCodeUnit = units::kRandomCode;
      rec::open_result(kCodeUnit, file);
      std::istringstream text(code_table_text(numbers));
      for (std::string l; std::getline(text, l);) rec::writef(kCodeUnit, "(A)", l);
      rec::close(kCodeUnit);
    }
    const Best b = best_of(numbers);
    // below counts strictly lower optima, at_or_below counts ties as well, so the given code's
    // rank lies between them.
    below += b.optimum.cost < given.optimum.cost;
    at_or_below += b.optimum.cost <= given.optimum.cost;
    line(k, taken, b);
  }
  // With 1000 codes, 3 below and 5 at or below, the summary reads rank_low=4 rank_high=6
  // at_or_below=5 fraction=0.005000.
  char fraction[32];
  std::snprintf(fraction, sizeof fraction, "%.6f",
                static_cast<double>(at_or_below) / static_cast<double>(run.count));
  out("# n=" + std::to_string(run.count) + " rank_low=" + std::to_string(below + 1) +
      " rank_high=" + std::to_string(at_or_below + 1) + " at_or_below=" + std::to_string(at_or_below) +
      " fraction=" + fraction);
}

}  // namespace exact
