// Targets of one free-form read, named by kinds ("r" a real, "i" an integer,
// "cN" a character field of N characters), and their values as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"

namespace testsupport {

class ReadTargets {
 public:
  // Numbers start at 9, so a target that keeps its value shows 9; character
  // targets start empty.
  explicit ReadTargets(const std::vector<std::string>& kinds)
      : kinds_(kinds), r_(kinds.size(), 9.0f), i_(kinds.size(), 9), c_(kinds.size()) {
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
      if (kinds_[k] == "r") {
        targets_.emplace_back(r_[k]);
      } else if (kinds_[k] == "i") {
        targets_.emplace_back(i_[k]);
      } else {
        targets_.emplace_back(rec::chars(c_[k], std::stoul(kinds_[k].substr(1))));
      }
    }
  }
  ReadTargets(const ReadTargets&) = delete;
  ReadTargets& operator=(const ReadTargets&) = delete;

  std::vector<rec::Target>& targets() { return targets_; }

  // The count of a read, then every target's value: reals as written (without
  // leading blanks), integers, character fields in brackets.
  std::vector<std::string> values(int count) const {
    std::vector<std::string> out = {std::to_string(count)};
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
      if (kinds_[k] == "r") {
        const std::string s = rec::real_text(r_[k]);
        out.push_back(s.substr(s.find_first_not_of(' ')));
      } else if (kinds_[k] == "i") {
        out.push_back(std::to_string(i_[k]));
      } else {
        out.push_back("[" + c_[k] + "]");
      }
    }
    return out;
  }

 private:
  std::vector<std::string> kinds_;
  std::vector<float> r_;
  std::vector<std::int32_t> i_;
  std::vector<std::string> c_;
  std::vector<rec::Target> targets_;
};

}  // namespace testsupport
