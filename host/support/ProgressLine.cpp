// A progress line on a terminal for work that takes more than a second.
#include "host/support/ProgressLine.h"

#include <iostream>

#include "host/platform/Terminal.h"

namespace Tavix::Host {

ProgressLine::ProgressLine(std::string activity)
    : m_activity(std::move(activity)),
      m_stream(Platform::StandardErrorIsTerminal() ? &std::cerr : nullptr),
      m_delay(kDelay),
      m_start(Clock::now()) {}

ProgressLine::ProgressLine(std::string activity, std::ostream& stream,
                           std::chrono::milliseconds delay)
    : m_activity(std::move(activity)), m_stream(&stream), m_delay(delay), m_start(Clock::now()) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Update(std::size_t done, std::size_t total) {
  if (m_stream == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (now - m_start < m_delay || (m_drawn && now - m_lastDrawn < kInterval)) return;
  std::string line = m_activity + ": " + std::to_string(done);
  line += total > 0 ? " of " + std::to_string(total) + " spectra" : " spectra";
  // Spaces wipe what a longer line before left; '\r' returns to the line's start.
  const std::size_t width = line.size();
  if (width < m_width) line.append(m_width - width, ' ');
  *m_stream << '\r' << line << std::flush;
  m_width = width;
  m_lastDrawn = now;
  m_drawn = true;
}

void ProgressLine::Rename(std::string activity) { m_activity = std::move(activity); }

void ProgressLine::Finish() {
  if (m_stream == nullptr || !m_drawn) return;
  *m_stream << '\r' << std::string(m_width, ' ') << '\r' << std::flush;
  m_drawn = false;
  m_width = 0;
}

}  // namespace Tavix::Host
