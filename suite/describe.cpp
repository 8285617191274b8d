/*
 * Builds the JSON text that describe prints for a program's row. Each helper turns one part of the
 * row (a prompt, a setting, the cost model, the results) into a JSON object or array string, and
 * describe joins them as the fields of one top-level object. All text goes through json_string.
 * Empty option, member and result file names become null rather than an empty string. Enum values
 * map to fixed lowercase names, and the usage line and kind labels come from usage_line and
 * kind_label in suite/cli.h.
 */
#include "suite/describe.h"

#include <cstdio>

#include "suite/cli.h"

namespace suite {

namespace {

// JSON literals are written bare, not as quoted strings.
std::string boolean(bool b) { return b ? "true" : "false"; }

// Joins each(item) for every item into a JSON array with ", " between elements, and an empty range
// gives "[]". each must return text already in JSON form, since nothing here quotes it.
template <class Items, class F>
std::string array(const Items& items, F&& each) {
  std::string s = "[";
  bool first = true;
  for (const auto& item : items) {
    // first suppresses the separator before the first element, so three items give "[a, b, c]".
    s += (first ? "" : ", ") + each(item);
    first = false;
  }
  return s + "]";
}

// An array of JSON strings, used for the option names and the read and written file lists.
std::string strings(const std::vector<std::string_view>& items) {
  return array(items, [](std::string_view v) { return json_string(v); });
}

// The trailing return covers only a value outside the listed enumerators, giving an empty name.
std::string_view kind_name(AnswerKind k) {
  switch (k) {
    case AnswerKind::None: return "none";
    case AnswerKind::Text: return "text";
    case AnswerKind::FileName: return "file";
    case AnswerKind::Real: return "real";
    case AnswerKind::Integer: return "integer";
    case AnswerKind::Reals: return "reals";
  }
  return "";
}

// "after" is present only for Reals prompts and "width" only for Text and FileName prompts, so
// readers must treat both keys as optional. option and member are null when empty.
std::string prompt_json(const Prompt& p) {
  std::string s = "{\"prompt\": " + json_string(dialogue::shown_text(p));
  s += ", \"record\": " + json_string(p.shown);
  if (p.kind == AnswerKind::Reals) s += ", \"after\": " + json_string(p.after);
  s += ", \"option\": " + (p.option.empty() ? std::string("null") : json_string(p.option));
  s += ", \"kind\": " + json_string(kind_name(p.kind));
  s += ", \"label\": " + json_string(kind_label(p));
  s += ", \"reads\": " + std::to_string(p.reads);
  if (p.kind == AnswerKind::Text || p.kind == AnswerKind::FileName) s += ", \"width\": " + std::to_string(p.width);
  s += ", \"meaning\": " + json_string(p.meaning);
  s += ", \"member\": " + (p.member.empty() ? std::string("null") : json_string(p.member));
  return s + "}";
}

// A value the program uses without asking; option is null when no command-line option overrides
// it.
std::string setting_json(const Setting& d) {
  return "{\"name\": " + json_string(d.name) + ", \"value\": " + json_string(d.value) +
         ", \"meaning\": " + json_string(d.meaning) +
         ", \"option\": " + (d.option.empty() ? std::string("null") : json_string(d.option)) + "}";
}

std::string_view pair_set(cost::PairSet p) {
  switch (p) {
    case cost::PairSet::Neighbour: return "neighbour";
    case cost::PairSet::Pattern: return "pattern";
    case cost::PairSet::NeighbourSense: return "neighbour-sense";
    case cost::PairSet::Sense: return "sense";
    case cost::PairSet::All: return "all";
  }
  return "";
}

std::string_view report_to(ReportTo r) {
  switch (r) {
    case ReportTo::Nothing: return "nothing";
    case ReportTo::Files: return "files";
    case ReportTo::LabelFile: return "label-file";
  }
  return "";
}

// The coding as 24 or 36 bits: the codes of T, C, A, G at the first, second
// and third position, in that order.
std::string coding_bits(const bits::Coding& c) {
  // Takes c.width characters from the start of every code, position by position. Twelve codes (T,
  // C, A, G at three positions) of width 2 give the 24 bits, and of width 3 the 36 bits.
  std::string s;
  for (const auto& position : c.codes)
    for (const auto& code : position) s.append(code.data(), static_cast<std::size_t>(c.width));
  return s;
}

std::string cost_json(const CostModel& m) {
  const cost::CostForm& f = m.form;
  std::string s = "{\"nweights\": " + std::to_string(f.nweights);
  s += ", \"pairs\": " + json_string(pair_set(f.pairs));
  // one_stop is the fixed value as a decimal string when one_stop_fixed is set, otherwise the
  // string "maxscore".
  s += ", \"one_stop\": " + (f.one_stop_fixed ? json_string(decimal(f.one_stop_value)) : json_string("maxscore"));
  s += ", \"offset\": " + json_string(decimal(f.offset));
  s += ", \"percodon_divisor\": " + std::to_string(f.percodon_divisor);
  s += ", \"variance_count\": " + std::to_string(f.variance_count);
  // An absent coding is written as null rather than omitted, so the "coding" key is always
  // present.
  if (m.coding) {
    s += ", \"coding\": {\"bits\": " + json_string(coding_bits(*m.coding)) +
         ", \"width\": " + std::to_string(m.coding->width) +
         ", \"sense\": " + json_string(m.coding->sense == bits::FlipSense::Xor ? "xor" : "complement") +
         ", \"skip_stop_pairs\": " + boolean(m.coding->skip_stop_pairs) + "}";
  } else {
    s += ", \"coding\": null";
  }
  s += ", \"list_skips_stop_pairs\": " + boolean(m.list_skips_stop_pairs);
  s += ", \"matrix_file\": " + json_string(m.matrix_file);
  s += ", \"matrix_shift\": " + json_string(decimal(m.matrix_shift));
  s += ", \"maxscore\": " + boolean(m.maxscore);
  s += ", \"report\": " + json_string(report_to(m.report));
  s += ", \"result_file\": " + json_string(m.result_file);
  s += ", \"allscores_file\": " + json_string(m.allscores_file);
  s += ", \"closing_record\": " + boolean(m.closing_record);
  return s + "}";
}

std::string results_json(const Results& r) {
  // Result file names that are empty become null, so a row with no scores file shows "scores":
  // null.
  const auto name = [](std::string_view f) { return f.empty() ? std::string("null") : json_string(f); };
  return "{\"final_simplex\": " + boolean(r.final_simplex) +
         ", \"closing_weights\": " + std::to_string(r.closing_weights) +
         ", \"parameters\": " + name(r.parameters) + ", \"list_file\": " + name(r.list_file) +
         ", \"list_entries\": " + std::to_string(r.list_entries) + ", \"list_results\": " + name(r.list_results) +
         ", \"scores\": " + name(r.scores) + "}";
}

}  // namespace

// options gathers each prompt's option in dialogue order, then seed or keys according to the row's
// extra, then go when the program pauses. The object puts one field per line, indented two spaces,
// and ends with a newline. cost is null for rows without a cost model.
std::string describe(const Program& program) {
  std::vector<std::string_view> options;
  for (const Prompt* p : program.options()) options.push_back(p->option);
  if (program.extra == Extra::Seed) options.push_back("seed");
  if (program.extra == Extra::SeedText) options.push_back("keys");
  if (program.pauses) options.push_back("go");
  std::string s = "{\n";
  s += "  \"name\": " + json_string(program.name) + ",\n";
  s += "  \"version\": " + json_string(SUITE_VERSION) + ",\n";
  s += "  \"summary\": " + json_string(program.summary) + ",\n";
  // The "suite" field lists program_names(), not anything taken from this row.
  s += "  \"suite\": " + array(program_names(), [](std::string_view name) { return json_string(name); }) + ",\n";
  s += "  \"family\": " + json_string(family_name(program.family)) + ",\n";
  s += "  \"usage\": " + json_string(usage_line(program)) + ",\n";
  s += "  \"dialogue\": " + array(program.dialogue, prompt_json) + ",\n";
  s += "  \"options\": " + strings(options) + ",\n";
  s += "  \"settings\": " + array(program.settings, setting_json) + ",\n";
  s += "  \"reads\": " + strings(program.reads) + ",\n";
  s += "  \"writes\": " + strings(program.writes) + ",\n";
  s += "  \"pauses\": " + boolean(program.pauses) + ",\n";
  s += "  \"results\": " + results_json(program.results) + ",\n";
  s += "  \"example\": " + json_string(program.example) + ",\n";
  s += "  \"cost\": " + (program.cost ? cost_json(*program.cost) : std::string("null")) + "\n";
  return s + "}\n";
}

}  // namespace suite
