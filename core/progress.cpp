/*
 * Draws a progress line that rewrites itself on descriptor 2. Line records its start time at
 * construction, along with whether lines are shown. update rebuilds the text through line_text
 * after the first write, at most once per 250 ms. The destructor erases the line if one was ever
 * written. Writes go straight to the descriptor with ::write, outside the record layer's buffers.
 */
#include "core/progress.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace progress {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(250);

void put(std::string_view s) {
  while (!s.empty()) {
    // Short writes are resumed and EINTR is retried. Any other failure drops the rest of the text.
    const ssize_t w = ::write(2, s.data(), s.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(w));
  }
}

std::string clock_text(double seconds) {
  // Rounds to the nearest second: 59.6 s shows as 1:00, and 3725 s shows as 1:02:05.
  const auto s = static_cast<long>(seconds + 0.5);
  char buf[32];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  }
  return buf;
}

}  // namespace

bool shown() {
  // The terminal check runs once, on the first call, and its result is kept.
  static const bool on = isatty(2) != 0 && isatty(1) == 0;
  return on;
}

std::string line_text(std::string_view what, std::uint64_t done, std::uint64_t total, double elapsed_seconds) {
  // Shows the item in progress, which is one past done, capped at total: done 3 of 10 reads "4 of
  // 10".
  const std::uint64_t current = done < total ? done + 1 : total;
  std::string t(what);
  t.append(" ").append(std::to_string(current)).append(" of ").append(std::to_string(total));
  t.append(", ").append(clock_text(elapsed_seconds)).append(" elapsed");
  if (done > 0 && done <= total) {
    // Linear estimate from the mean time per finished item: 30 s for 3 done of 10 gives 70 s left.
    const double left = elapsed_seconds * static_cast<double>(total - done) / static_cast<double>(done);
    t.append(", about ").append(clock_text(left)).append(" left");
  }
  return t;
}

Line::Line(std::string_view what, std::uint64_t total)
    : what_(what), total_(total), active_(shown()), start_(std::chrono::steady_clock::now()) {}

Line::~Line() {
  // A carriage return plus erase-to-end-of-line leaves the row empty for later output.
  if (written_) put("\r\033[K");
}

void Line::update(std::uint64_t done) {
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first update always writes. Later ones are skipped within 250 ms of the last write.
  if (written_ && now - last_ < kInterval) return;
  last_ = now;
  written_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // "\r" returns to column 0, and the trailing escape erases leftovers of a longer earlier text.
  std::string text("\r");
  text.append(line_text(what_, done, total_, elapsed)).append("\033[K");
  put(text);
}

}  // namespace progress
