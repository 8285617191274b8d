// Answers given on the command line: pauses answered go, and the checks that
// an option's text is one value of the kind its prompt reads.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/record_conn.h"
#include "core/record_parse.h"

namespace rec::detail {
namespace {

bool& auto_go() {
  static bool on = false;
  return on;
}

bool is_answer_separator(char ch) {
  return ch == ' ' || ch == '\t' || ch == ',' || ch == '/' || ch == '\n' || ch == '\r' || ch == '*' ||
         ch == '\'' || ch == '"';
}

}  // namespace

bool pauses_answered_go() { return auto_go(); }

}  // namespace rec::detail

namespace rec {

void set_auto_go(bool on) { detail::auto_go() = on; }

bool is_word_answer(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text) {
    if (detail::is_answer_separator(ch)) return false;
  }
  return true;
}

bool is_real_answer(std::string_view text) {
  float v = 0.0f;
  return is_word_answer(text) && parse_real(text, v) == ReadFailure::None;
}

bool is_int_answer(std::string_view text) {
  std::int32_t v = 0;
  return is_word_answer(text) && parse_int(text, v) == ReadFailure::None;
}

void flush_records(int number) {
  detail::setup();
  if (number < 0 || number >= detail::kUnits || detail::unit(number).conn < 0) return;
  detail::flush(detail::conn(detail::unit(number).conn));
}

}  // namespace rec
