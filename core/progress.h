// A progress line for long runs: one line on the error stream, rewritten in
// place, saying what runs (run k of N, entry k of N, seeding draws), the time
// elapsed and an estimate of the time left; cleared when the work ends.
//
// It is shown only when the error stream is a terminal and console output is
// not (a run whose transcript goes to a file), so it never
// reaches console output, a result file or an error stream kept in a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace progress {

// Whether progress lines are shown in this run (decided once).
bool shown();

// The text of one progress line: "<what> <done> of <total>", the elapsed time
// and, once something is done, the estimated time left.
std::string line_text(std::string_view what, std::uint64_t done, std::uint64_t total, double elapsed_seconds);

class Line {
 public:
  // `what` names the counted things ("run", "entry", "seeding draw").
  Line(std::string_view what, std::uint64_t total);
  ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  // `done` things are finished; the line is rewritten at most a few times a
  // second (and at the first call).
  void update(std::uint64_t done);

 private:
  std::string what_;
  std::uint64_t total_;
  bool active_;
  bool written_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace progress
