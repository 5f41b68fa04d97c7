// Tests of the progress line: quiet until its delay has passed, rewritten in place with padding
// over a longer line before, and cleared at the end.
#include "host/support/ProgressLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace Tavix::Host {
namespace {

TEST(ProgressLineTest, ShowsDoneOfTotalInPlaceAndClearsItAtTheEnd) {
  std::ostringstream terminal;
  {
    ProgressLine progress("recalibrate: writing", terminal, std::chrono::milliseconds(0));
    progress.Update(1000, 1800);
    EXPECT_EQ(terminal.str(), "\rrecalibrate: writing: 1000 of 1800 spectra");
    // Redrawn at most every kInterval: a second update at once changes nothing.
    progress.Update(1001, 1800);
    EXPECT_EQ(terminal.str(), "\rrecalibrate: writing: 1000 of 1800 spectra");
    std::this_thread::sleep_for(ProgressLine::kInterval + std::chrono::milliseconds(20));
    progress.Rename("recalibrate: finding lock masses");
    progress.Update(7, 0);
    progress.Rename("a");
    std::this_thread::sleep_for(ProgressLine::kInterval + std::chrono::milliseconds(20));
    progress.Update(9, 0);
  }
  const std::string first = "\rrecalibrate: writing: 1000 of 1800 spectra";
  const std::string second = "\rrecalibrate: finding lock masses: 7 spectra";
  // The shorter third line is padded over the second; the end wipes the last line drawn.
  const std::string third = "\ra: 9 spectra" + std::string(second.size() - 13, ' ');
  EXPECT_EQ(terminal.str(), first + second + third + "\r" + std::string(12, ' ') + "\r");
}

TEST(ProgressLineTest, StaysQuietForWorkShorterThanItsDelay) {
  std::ostringstream terminal;
  {
    ProgressLine progress("recalibrate: writing", terminal, std::chrono::hours(1));
    for (std::size_t done = 1; done <= 100; ++done) progress.Update(done, 100);
  }
  EXPECT_EQ(terminal.str(), "");
}

}  // namespace
}  // namespace Tavix::Host
