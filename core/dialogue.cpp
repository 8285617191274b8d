/*
 * Runs the prompts of a dialogue. Each prompt's record is shown on console output, then its target
 * is filled from the text given for the prompt's option for that read, or else from a console
 * read. Answers keeps the option texts in a map keyed by option name. read_answer picks the k-th
 * text, so a list prompt takes one given text per element. When the console has to answer, the
 * reader also gets the message from Answers::at_end.
 */
#include "core/dialogue.h"

#include <array>
#include <cassert>

namespace dialogue {

std::string shown_text(const Prompt& p) {
  std::string s(p.shown);
  // A list prompt with a counter letter puts it between shown and after, giving the docs' form
  // such as "Weight #i?". A zero counter adds nothing.
  if (p.kind == Kind::Reals && p.counter != 0) s += p.counter;
  s += p.after;
  return s;
}

void Answers::give(std::string_view option, std::vector<std::string> texts) {
  // A second give for the same option replaces the texts given before.
  given_.insert_or_assign(std::string(option), std::move(texts));
}

const std::vector<std::string>* Answers::find(std::string_view option) const {
  const auto it = given_.find(option);
  return it == given_.end() ? nullptr : &it->second;
}

std::string Answers::at_end(const Prompt& p) const {
  // Empty when Answers was built without a program name.
  if (program_.empty()) return "";
  return program_ + ": no answer to \"" + shown_text(p) + "\": give --" + std::string(p.option);
}

void show(const Prompt& p) {
  assert(p.kind == Kind::None);
  rec::write(rec::kOutUnit, p.shown);
}

namespace {

// The k-th read of the prompt's answer.
void read_answer(const Prompt& p, const Answers& answers, std::size_t k, rec::Target target) {
  const std::array<rec::Target, 1> targets = {target};
  // Falls back to the console when the option was not given, or when it gave fewer texts than the
  // read index k needs.
  if (const std::vector<std::string>* given = answers.find(p.option); given != nullptr && k < given->size()) {
    rec::read_given((*given)[k], targets);
  } else {
    rec::read_targets(rec::kInUnit, targets, answers.at_end(p));
  }
}

}  // namespace

void ask(const Prompt& p, const Answers& answers, rec::Target target) {
  assert(p.kind != Kind::None && p.kind != Kind::Reals);
  rec::write(rec::kOutUnit, p.shown);
  read_answer(p, answers, 0, target);
}

void ask(const Prompt& p, const Answers& answers, std::span<float> targets) {
  assert(p.kind == Kind::Reals);
  for (std::size_t k = 0; k < targets.size(); ++k) {
    // Shown numbers count from 1, so element k is shown as k + 1.
    const auto number = static_cast<std::int32_t>(k + 1);
    if (p.after.empty()) {
      rec::write(rec::kOutUnit, p.shown, number);
    } else {
      rec::write(rec::kOutUnit, p.shown, number, p.after);
    }
    read_answer(p, answers, k, targets[k]);
  }
}

}  // namespace dialogue
