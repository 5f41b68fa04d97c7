// Matching calibrants to peaks: nearest peak in m/z, one calibrant per peak, ambiguity and the
// common-offset vote.
#include "host/calibrate/PeakMatching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "calibrate/SyntheticAcquisition.h"

namespace Tavix::Host {
namespace {

using Testing::TestComponents;
using Testing::TrueConstants;
using Testing::TrueTime;

constexpr TimeLawModel kModel = TimeLawModel::kTOF1;
constexpr double kPpm = 1e-6;
/// Offsets come from the module's ppm errors of flight times made by the law in long double:
/// they agree with the asked offsets to far better than this.
constexpr double kOffsetTolerancePpm = 1e-6;

/// The flight time of `mass` moved by `ppm` in m/z, under the true law.
double PeakAt(double mass, double ppm) { return TrueTime(kModel, mass * (1.0 + ppm * kPpm)); }

class PeakMatchingTest : public ::testing::Test {
 protected:
  FittedChain m_calibration{kModel, TrueConstants(kModel), TestComponents()};
};

TEST_F(PeakMatchingTest, SortedPeaksFindInclusiveRangesAndKeepInputIndices) {
  const SortedPeaks peaks({30.0, 10.0, 20.0, 20.0});
  ASSERT_EQ(peaks.Size(), 4U);
  EXPECT_EQ(peaks.Raw(0), 10.0);
  EXPECT_EQ(peaks.InputIndex(0), 1U);
  // Equal values keep their input order.
  EXPECT_EQ(peaks.InputIndex(1), 2U);
  EXPECT_EQ(peaks.InputIndex(2), 3U);
  EXPECT_EQ(peaks.Within(20.0, 30.0), std::make_pair(std::size_t{1}, std::size_t{4}));
  EXPECT_EQ(peaks.Within(11.0, 19.0), std::make_pair(std::size_t{1}, std::size_t{1}));
  EXPECT_EQ(peaks.Within(31.0, 40.0), std::make_pair(std::size_t{4}, std::size_t{4}));
}

TEST_F(PeakMatchingTest, SortedPeaksSearchesGiveThoseOfAPlainScanForAnyBounds) {
  // Sorted peaks search one bucket of a table over their span: every answer must be the plain
  // scan's, for bounds on peaks and one step beside them, outside the span, reversed, infinite or
  // NaN, with repeated flight times and a cluster of neighbouring doubles in one bucket.
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> raws = {35.0, 20.0, 10.0, 15.0, 15.0, 25.0, 30.0, 40.0, 12.5, 39.0, 31.0};
  for (int i = 0; i < 40; ++i) raws.push_back(std::nextafter(raws.back(), kInfinity));
  for (int i = 0; i < 200; ++i) raws.push_back(10.0 + 0.15 * i);
  std::vector<double> probes = {kNaN, -kInfinity, kInfinity, 0.0, 5.0, 45.0, 1e300};
  for (const double raw : raws) {
    probes.insert(probes.end(),
                  {raw, std::nextafter(raw, -kInfinity), std::nextafter(raw, kInfinity)});
  }
  // The plain scan of `held` (ascending): the first position at or above low, and the first past
  // it above high.
  const auto scan = [](const std::vector<double>& held, double low, double high) {
    std::size_t first = 0;
    while (first < held.size() && held[first] < low) ++first;
    std::size_t last = first;
    while (last < held.size() && !(high < held[last])) ++last;
    return std::make_pair(first, last);
  };
  struct TestCase {
    const char* what;
    std::optional<std::vector<RawRange>> ranges;  // the peaks held; none: every peak
  };
  const TestCase kCases[] = {{"every peak", std::nullopt},
                             {"the peaks of one range", std::vector<RawRange>{{9.0, 46.0}}}};
  for (const TestCase& test : kCases) {
    const SortedPeaks peaks = test.ranges ? SortedPeaks(raws, *test.ranges) : SortedPeaks(raws);
    std::vector<double> held;
    for (std::size_t i = 0; i < peaks.Size(); ++i) held.push_back(peaks.Raw(i));
    ASSERT_TRUE(std::is_sorted(held.begin(), held.end()));
    for (const double low : probes) {
      for (const double high : {low, std::nextafter(low, kInfinity), low + 2.0, low - 2.0, kNaN}) {
        // Bounds outside the ranges held would sort every peak: only those inside are asked.
        if (test.ranges && !(low >= 9.0 && high <= 46.0)) continue;
        const auto expected = scan(held, low, high);
        EXPECT_EQ(peaks.Within(low, high), expected)
            << test.what << ", [" << low << ", " << high << "]";
        EXPECT_EQ(peaks.AnyWithin(low, high), expected.second > expected.first)
            << test.what << ", [" << low << ", " << high << "]";
      }
    }
  }
}

TEST_F(PeakMatchingTest, EachCalibrantTakesItsNearestPeakInsideTheWindow) {
  // Input order is not mass order: the match names the peak by its input index.
  const std::vector<double> masses = {500.0, 1500.0, 2500.0};
  const std::vector<double> raws = {
      PeakAt(1500.0, 40.0),  // 0: inside the window of 1500, but farther than peak 3
      PeakAt(500.0, -3.0),   // 1: 500's own peak
      PeakAt(2500.0, 80.0),  // 2: outside every window: 2500 stays unmatched
      PeakAt(1500.0, 2.0),   // 3: 1500's own peak
  };
  const std::vector<CalibrantMatch> matches =
      MatchCalibrants(SortedPeaks(raws), masses, m_calibration, MatchWindow{0.0, 50.0});
  ASSERT_EQ(matches.size(), 3U);
  EXPECT_EQ(matches[0].peak, 1U);
  EXPECT_NEAR(matches[0].offsetPpm, -3.0, kOffsetTolerancePpm);
  EXPECT_DOUBLE_EQ(matches[0].raw, raws[1]);
  EXPECT_FALSE(matches[0].Ambiguous());
  EXPECT_EQ(matches[1].peak, 3U);
  EXPECT_NEAR(matches[1].offsetPpm, 2.0, kOffsetTolerancePpm);
  EXPECT_EQ(matches[1].peaksInWindow, 2U);
  EXPECT_TRUE(matches[1].Ambiguous());
  EXPECT_FALSE(matches[2].Matched());
  EXPECT_EQ(matches[2].peaksInWindow, 0U);
}

TEST_F(PeakMatchingTest, TheWindowIsCentredOnTheGivenOffset) {
  // Under a calibration 600 ppm off, the own peak sits at -600 ppm; a window centred there
  // finds it and not the unrelated peak at the nominal position.
  const std::vector<double> masses = {1000.0};
  const std::vector<double> raws = {PeakAt(1000.0, 0.0), PeakAt(1000.0, -600.0)};
  const std::vector<CalibrantMatch> matches =
      MatchCalibrants(SortedPeaks(raws), masses, m_calibration, MatchWindow{-598.0, 20.0});
  EXPECT_EQ(matches[0].peak, 1U);
  EXPECT_EQ(matches[0].peaksInWindow, 1U);
  EXPECT_NEAR(matches[0].offsetPpm, -600.0, kOffsetTolerancePpm);
}

TEST_F(PeakMatchingTest, APeakServesOnlyTheCalibrantNearestToIt) {
  // Two calibrants 10 ppm apart with one peak between them, nearer to the second: the second
  // gets it; the first falls back to its next free peak when there is one, else stays unmatched.
  const double first = 1000.0;
  const double second = 1000.0 * (1.0 + 10.0 * kPpm);
  const std::vector<double> shared = {PeakAt(first, 7.0)};
  std::vector<CalibrantMatch> matches =
      MatchCalibrants(SortedPeaks(shared), {first, second}, m_calibration, MatchWindow{0.0, 30.0});
  EXPECT_EQ(matches[1].peak, 0U);
  EXPECT_FALSE(matches[0].Matched());
  EXPECT_EQ(matches[0].peaksInWindow, 1U) << "the peak was in its window, but taken";

  const std::vector<double> twoPeaks = {PeakAt(first, 7.0), PeakAt(first, -12.0)};
  matches = MatchCalibrants(SortedPeaks(twoPeaks), {first, second}, m_calibration,
                            MatchWindow{0.0, 30.0});
  EXPECT_EQ(matches[1].peak, 0U);
  EXPECT_EQ(matches[0].peak, 1U);
}

TEST_F(PeakMatchingTest, VoteFindsTheCommonOffsetAmongUnrelatedPeaks) {
  // Every calibrant's own peak at about -600 ppm; two unrelated peaks per calibrant at
  // scattered offsets inside the search window, which agree with nothing.
  const std::vector<double> masses = {200.0, 700.0, 1200.0, 1700.0, 2200.0, 2700.0};
  const std::vector<double> own = {-601.0, -599.5, -600.3, -598.8, -600.9, -600.1};
  const std::vector<double> unrelatedA = {-950.0, -300.0, 40.0, 410.0, -720.0, 880.0};
  const std::vector<double> unrelatedB = {120.0, -810.0, 650.0, -150.0, 300.0, -460.0};
  std::vector<double> raws;
  for (std::size_t i = 0; i < masses.size(); ++i) {
    raws.push_back(PeakAt(masses[i], unrelatedA[i]));
    raws.push_back(PeakAt(masses[i], own[i]));
    raws.push_back(PeakAt(masses[i], unrelatedB[i]));
  }
  const OffsetVote vote = VoteOffset(SortedPeaks(raws), masses, m_calibration, 1000.0);
  EXPECT_EQ(vote.calibrants, masses.size());
  // The median of the six own offsets.
  EXPECT_NEAR(vote.shiftPpm, (-600.3 + -600.1) / 2.0, kOffsetTolerancePpm);
}

}  // namespace
}  // namespace Tavix::Host
