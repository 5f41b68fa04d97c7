// A progress line on a terminal for work that takes more than a second: "spectra done of total",
// rewritten in place, and cleared at the end. Quiet when standard error is no terminal.
//
//   ProgressLine progress("recalibrate: finding lock masses");
//   for (...) progress.Update(done, total);   // cheap; redraws at most ten times a second
//   progress.Finish();                         // clears the line (the destructor does too)
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace Tavix::Host {

class ProgressLine {
 public:
  /// Shows on `terminal` (standard error when it is a terminal, else nothing).
  explicit ProgressLine(std::string activity);
  /// For tests: shows on `stream` as if it were a terminal, from `delay` on.
  ProgressLine(std::string activity, std::ostream& stream, std::chrono::milliseconds delay);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// `total` 0: unknown ("N spectra").
  void Update(std::size_t done, std::size_t total);
  /// A new activity on the same line.
  void Rename(std::string activity);
  void Finish();

  /// The line shows once the work has taken this long.
  static constexpr std::chrono::milliseconds kDelay{1000};
  /// And is redrawn at most this often.
  static constexpr std::chrono::milliseconds kInterval{100};

 private:
  using Clock = std::chrono::steady_clock;
  std::string m_activity;
  std::ostream* m_stream;
  std::chrono::milliseconds m_delay;
  Clock::time_point m_start;
  Clock::time_point m_lastDrawn;
  std::size_t m_width = 0;  // of the last line drawn
  bool m_drawn = false;
};

}  // namespace Tavix::Host
