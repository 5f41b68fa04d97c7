// Tests of finding lock masses in a spectrum: the nearest peak in the window, the window's edge,
// and the 13C peak of another ion losing to a peak that is no isotope peak.
#include "host/recalibrate/LockMassMatching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Tavix::Host {
namespace {

/// m/z `ppm` ppm away from `mz`.
double Shifted(double mz, double ppm) { return mz * (1.0 + ppm * 1e-6); }

constexpr double kLock = 622.02896;
constexpr double kWindowPpm = 20.0;

TEST(LockMassMatchingTest, TakesTheNearestPeakInTheWindowUnlessItIsAnIsotopePeak) {
  struct TestCase {
    const char* what;
    int charge;
    std::vector<double> peaks;  // ascending
    bool found;
    double expectedMz;  // the peak taken
  };
  const double isotopeOfAnother = Shifted(kLock, 3.0);   // its partner sits 1.00336 Da below
  const double isotopeOfAnother2 = Shifted(kLock, 2.0);  // for charge 2: 0.50168 Da below
  const TestCase kCases[] = {
      {"the nearest of three in the window",
       1,
       {Shifted(kLock, -15.0), Shifted(kLock, 4.0), Shifted(kLock, -6.0) /*sorted below*/},
       true,
       Shifted(kLock, 4.0)},
      {"a peak just outside the window is no match", 1, {Shifted(kLock, 20.5)}, false, 0.0},
      {"a peak just inside the window is", 1, {Shifted(kLock, -19.5)}, true, Shifted(kLock, -19.5)},
      {"no peaks", 1, {}, false, 0.0},
      // The nearer candidate is the 13C peak of an ion 1.00336 Da below: the farther one wins.
      {"an isotope peak loses to a farther peak",
       1,
       {isotopeOfAnother - kCarbon13SpacingDa, Shifted(kLock, -12.0), isotopeOfAnother},
       true,
       Shifted(kLock, -12.0)},
      // Only an isotope peak in the window: it is taken, for the fit to judge.
      {"an isotope peak alone is taken",
       1,
       {isotopeOfAnother - kCarbon13SpacingDa, isotopeOfAnother},
       true,
       isotopeOfAnother},
      // For charge 2 the partner is half a spacing below; a partner a whole spacing below does
      // not make it an isotope peak of a doubly charged ion.
      {"charge 2 uses half the spacing",
       2,
       {isotopeOfAnother2 - kCarbon13SpacingDa / 2.0, Shifted(kLock, 14.0), isotopeOfAnother2},
       true,
       Shifted(kLock, 14.0)},
      {"a whole spacing is no isotope partner at charge 2",
       2,
       {isotopeOfAnother2 - kCarbon13SpacingDa, Shifted(kLock, 9.0), isotopeOfAnother2},
       true,
       isotopeOfAnother2},
  };
  for (const TestCase& test : kCases) {
    std::vector<double> peaks = test.peaks;
    std::sort(peaks.begin(), peaks.end());
    const std::vector<LockMass> locks = {{"lock", kLock, test.charge}};
    const std::vector<LockHit> hits = FindLockMasses(peaks, locks, kWindowPpm);
    ASSERT_EQ(hits.size(), test.found ? 1U : 0U) << test.what;
    if (test.found) {
      EXPECT_EQ(hits[0].lock, 0U) << test.what;
      EXPECT_EQ(hits[0].observedMz, test.expectedMz) << test.what;
    }
  }
}

TEST(LockMassMatchingTest, ReportsEachLockMassFoundInTableOrder) {
  const std::vector<LockMass> locks = {
      {"high", 922.009798664, 1}, {"absent", 500.0, 1}, {"low", 118.08625505, 1}};
  const std::vector<double> peaks = {Shifted(118.08625505, 2.0), 300.0,
                                     Shifted(922.009798664, -3.0)};
  const std::vector<LockHit> hits = FindLockMasses(peaks, locks, kWindowPpm);
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[0].lock, 0U);
  EXPECT_EQ(hits[0].observedMz, peaks[2]);
  EXPECT_EQ(hits[1].lock, 2U);
  EXPECT_EQ(hits[1].observedMz, peaks[0]);
}

}  // namespace
}  // namespace Tavix::Host
