#include "exact/exactfit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/bitcodelist.h"
#include "core/cost.h"
#include "core/record.h"
#include "core/units.h"

namespace exact {

namespace {

constexpr int kMatrixUnit = units::kMatrix;
constexpr int kListUnit = units::kList;
constexpr int kResultUnit = units::kResult;
constexpr int kAllScoresUnit = units::kAllScores;
constexpr std::string_view kReportHeader = "          T          C          A          G";

// The shortest text that reads back as the same value.
template <class T>
std::string shortest(T v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return {buf, r.ptr};
}

// The single-precision value nearest to q.
float nearest_float(const mpq_class& q) {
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
  const double d = q.get_d();
  double best = d;
  mpq_class best_err = abs(mpq_class(d) - q);
  for (double g : {std::nextafter(d, -INFINITY), std::nextafter(d, INFINITY)}) {
    const mpq_class err = abs(mpq_class(g) - q);
    if (err < best_err) best = g, best_err = err;
  }
  return best;
}

std::vector<std::string> tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

std::optional<float> real(const std::string& token) {
  double v = 0.0;
  const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
  if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return std::nullopt;
  return static_cast<float>(v);
}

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
  if (row.matrix_shift != 0.0f)
    for (float& x : in.matrix) x += row.matrix_shift;
  if (row.maxscore) in.maxscore = mat::matrix_max(in.matrix);
  return in;
}

std::optional<bits::Coding> list_coding(const FormRow& row, std::string_view bits24) {
  if (bits24.size() != 24 || bits24.find_first_not_of("01") != std::string_view::npos) return std::nullopt;
  bcl::Entry e;
  for (int p = 0; p < 3; ++p)
    for (int n = 0; n < 4; ++n) {
      const std::size_t at = static_cast<std::size_t>(8 * p + 2 * n);
      e.codes[n][p] = {bits24[at], bits24[at + 1]};
    }
  return bcl::coding(e, bits::FlipSense::Xor, row.list_skips_stop_pairs);
}

std::string coding_text(const bits::Coding& coding) {
  std::string s;
  for (const auto& position : coding.codes)
    for (const auto& code : position) s.append(code.data(), static_cast<std::size_t>(coding.width));
  return s;
}

Fit fit(const FormRow& row, const Inputs& in, const bits::Coding& coding) {
  const cost::Funk funk = make_funk(row, in, coding);
  Fit f;
  f.coding = coding_text(coding);
  f.pairs = funk.pair_count();
  f.optimum = solve(compress(funk), row.form.nweights);
  for (const mpq_class& w : f.optimum.weights) f.weights_f32.push_back(nearest_float(w));
  f.cost_f32 = funk.cost(f.weights_f32);
  return f;
}

std::string tsv_header(int nweights) {
  std::string s = "form\tcode\tmatrix\tcoding\tpairs\toptimum\tcost_f32";
  for (int i = 1; i <= nweights; ++i) s += "\tw" + std::to_string(i);
  return s;
}

std::string tsv_line(const FormRow& row, const Inputs& in, const Fit& f) {
  std::vector<std::string> fields{std::string(row.program), in.code_file, in.matrix_file, f.coding,
                                  std::to_string(f.pairs), decimal_text(f.optimum.cost, 6), shortest(f.cost_f32)};
  for (const mpq_class& w : f.optimum.weights) fields.push_back(shortest(nearest_double(w)));
  std::string s;
  for (const std::string& field : fields) {
    if (!s.empty()) s.push_back('\t');
    s.append(field);
  }
  return s;
}

void write_report(const FormRow& row, const Inputs& in, const bits::Coding& coding, const Fit& f) {
  FormRow quiet = row;
  quiet.form.console = cost::Console::None;
  const cost::Funk funk = make_funk(quiet, in, coding);
  switch (row.report) {
    case ReportTo::Nothing:
      return;
    case ReportTo::Files:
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
  constexpr std::size_t kWeightField = 6, kCostField = 10;
  const std::size_t n = static_cast<std::size_t>(nweights);
  if (line.size() != n * kWeightField + kCostField) return std::nullopt;
  ReportedPoint p{.kind = "report"};
  for (std::size_t k = 0; k <= n; ++k) {
    std::string field = line.substr(k * kWeightField, k < n ? kWeightField : kCostField);
    field.erase(0, field.find_first_not_of(' '));
    const auto v = real(field);
    if (field.empty() || !v) return std::nullopt;
    if (k < n)
      p.weights.push_back(*v);
    else
      p.cost = *v;
  }
  return p;
}

}  // namespace

std::vector<ReportedPoint> read_points(std::string_view filename, int nweights, bool closing_record) {
  std::ifstream file{std::string(filename)};
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);

  std::vector<ReportedPoint> points;
  const std::size_t need = static_cast<std::size_t>(nweights) + 2;  // weights, cost, variance figure
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> t = tokens(lines[i]);
    const auto diff = std::find(t.begin(), t.end(), "diff:");
    if (diff != t.end() && diff - t.begin() == nweights && t.end() - diff == 2) {
      ReportedPoint p{.kind = "simplex"};
      bool ok = true;
      for (auto it = t.begin(); it != diff; ++it) {
        const auto v = real(*it);
        ok = ok && v.has_value();
        p.weights.push_back(v.value_or(0.0f));
      }
      const auto c = real(t.back());
      if (ok && c) {
        p.cost = *c;
        points.push_back(p);
      }
      continue;
    }
    // A fit report: its first record (possibly wrapped), an empty record, the header.
    if (lines[i] != " " + std::string(kReportHeader) || i < 2 || !rec::without_trailing_blanks(lines[i - 1]).empty()) continue;
    std::vector<std::string> values;
    for (std::size_t k = i - 1; k-- > 0 && values.size() < need;) {
      const std::vector<std::string> lt = tokens(lines[k]);
      if (lt.empty()) break;
      values.insert(values.begin(), lt.begin(), lt.end());
    }
    if (values.size() != need) {
      if (auto p = step_memory_record(lines[i - 2], nweights)) points.push_back(*p);
      continue;
    }
    ReportedPoint p{.kind = "report"};
    bool ok = true;
    for (std::size_t k = 0; k < need; ++k) {
      const auto v = real(values[k]);
      ok = ok && v.has_value();
      if (k < static_cast<std::size_t>(nweights)) p.weights.push_back(v.value_or(0.0f));
      if (k == static_cast<std::size_t>(nweights)) p.cost = v.value_or(0.0f);
    }
    if (ok) points.push_back(p);
  }
  if (!points.empty() || !closing_record) return points;

  // A step search's console transcript ends with the record of its best
  // weights and best cost (possibly wrapped).
  std::vector<std::string> values;
  for (std::size_t k = lines.size(); k-- > 0 && values.size() < need - 1;) {
    const std::vector<std::string> lt = tokens(lines[k]);
    if (lt.empty() || !std::all_of(lt.begin(), lt.end(), [](const std::string& t) { return real(t).has_value(); }))
      break;
    values.insert(values.begin(), lt.begin(), lt.end());
  }
  if (values.size() == need - 1) {
    ReportedPoint p{.kind = "search"};
    for (std::size_t k = 0; k + 1 < values.size(); ++k) p.weights.push_back(*real(values[k]));
    p.cost = *real(values.back());
    points.push_back(p);
  }
  return points;
}

std::vector<std::string> gap_lines(const std::vector<ReportedPoint>& points, const mpq_class& optimum) {
  std::vector<std::string> out{"point\tkind\tcost\toptimum\tgap"};
  int n = 0;
  for (const ReportedPoint& p : points) {
    std::string gap;
    const mpq_class c(static_cast<double>(p.cost));
    if (optimum != 0) {
      char buf[64];
      const double g = mpq_class((c - optimum) / optimum).get_d();
      const auto r = std::to_chars(buf, buf + sizeof buf, g, std::chars_format::scientific, 4);
      gap.assign(buf, r.ptr);
    } else {
      gap = c == 0 ? "0" : "inf";
    }
    out.push_back(std::to_string(++n) + "\t" + p.kind + "\t" + shortest(p.cost) + "\t" + decimal_text(optimum, 6) +
                  "\t" + gap);
  }
  return out;
}

std::vector<std::string> list_lines(const FormRow& row, const Inputs& in, std::string_view list_file) {
  // Entries are twelve codes, one per line; empty lines are passed over.
  std::ifstream file{std::string(list_file)};
  int codes = 0;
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
  std::vector<Ranked> ranked;
  for (const bcl::Entry& e : list.entries()) {
    if (e.placeholder()) continue;
    const Fit f = fit(row, in, bcl::coding(e, bits::FlipSense::Xor, row.list_skips_stop_pairs));
    ranked.push_back({f.optimum.cost, tsv_line(row, in, f)});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.cost < b.cost; });
  std::vector<std::string> out{tsv_header(row.form.nweights)};
  for (Ranked& r : ranked) out.push_back(std::move(r.line));
  return out;
}

}  // namespace exact
