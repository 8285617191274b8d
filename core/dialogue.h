// A program's dialogue as data: each prompt is a row that names its text, the
// option that answers it, the kind of answer, what it means and the member it
// sets. A runner asks through its rows; an answer reaches its variable by the
// prompt's option name, from the command line when the option was given, or
// else from the console as typed.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"

namespace dialogue {

enum class Kind : std::uint8_t {
  None,      // the prompt is shown, nothing is read
  Text,      // a text of at least `width` characters (the first `width` are kept)
  FileName,  // the name of an existing file, at most `width` characters
  Real,
  Integer,
  Reals,     // `reads` reals, one per console read, given as R,R,...
};

struct Prompt {
  std::string_view option = {};  // the option that answers it, without "--"; empty for Kind::None
  Kind kind = Kind::None;
  int reads = 0;                 // console reads it answers (0 for Kind::None)
  int width = 0;                 // characters kept of a Text, field length of a FileName
  // The record shown. For Reals, each read has its own record: `shown`, the
  // read's number (from 1) and `after` (e.g. "Weight # 3?").
  std::string_view shown = {};
  std::string_view after = {};
  char counter = 0;              // Reals: the letter that stands for the number in the docs ("i", "j")
  std::string_view meaning = {}; // one line for the researcher
  std::string_view member = {};  // the variable the answer sets, as Type::member
};

// The prompt with `reads` reads (the length of a list).
constexpr Prompt with_reads(Prompt p, int reads) {
  p.reads = reads;
  return p;
}
// The prompt shown by a program that answers it itself: nothing is read.
constexpr Prompt shown_only(const Prompt& p, std::string_view meaning) {
  return {.shown = p.shown, .meaning = meaning};
}

// The prompt as the docs show it: "Weight #i?" for a list, else its text.
std::string shown_text(const Prompt& p);

// The answers given by option for one run, by option name.
class Answers {
 public:
  Answers() = default;  // nothing given: every answer comes from the console
  // Options were given to `program`: a prompt left without an answer there is
  // named when console input ends at it.
  explicit Answers(std::string program) : program_(std::move(program)) {}

  void give(std::string_view option, std::vector<std::string> texts);
  // The texts given for `option` (one per console read), or nullptr.
  const std::vector<std::string>* find(std::string_view option) const;
  bool any() const { return !given_.empty(); }
  // The rejection when console input ends at `p`: empty when no options were given.
  std::string at_end(const Prompt& p) const;

 private:
  std::string program_;
  std::map<std::string, std::vector<std::string>, std::less<>> given_;
};

// Shows a prompt that reads nothing.
void show(const Prompt& p);

// Shows the prompt and reads its answer into `target`: the text given for
// the prompt's option, else a line from the console.
void ask(const Prompt& p, const Answers& answers, rec::Target target);
// A list prompt (Kind::Reals): one record and one read per element.
void ask(const Prompt& p, const Answers& answers, std::span<float> targets);

}  // namespace dialogue
