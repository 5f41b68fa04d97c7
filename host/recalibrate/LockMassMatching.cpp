// Finding the lock masses in one spectrum.
#include "host/recalibrate/LockMassMatching.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tavix::Host {
namespace {

constexpr double kPerMillion = 1e-6;

/// Positions [first, last) of the peaks within [low, high].
std::pair<std::size_t, std::size_t> PeaksWithin(const std::vector<double>& sortedMz, double low,
                                                double high) {
  // Both bounds are inclusive and rely on ascending m/z. Starting the second search at `first`
  // means a window with low above high comes out empty, never with last before first.
  const auto first = std::lower_bound(sortedMz.begin(), sortedMz.end(), low);
  const auto last = std::upper_bound(first, sortedMz.end(), high);
  return {static_cast<std::size_t>(first - sortedMz.begin()),
          static_cast<std::size_t>(last - sortedMz.begin())};
}

/// Whether a peak sits one 13C spacing below `mz`, within ±tolerancePpm.
bool HasMonoisotopicPartner(const std::vector<double>& sortedMz, double mz, double spacing,
                            double tolerancePpm) {
  const double partner = mz - spacing;
  // The negated test also turns away a NaN.
  if (!(partner > 0.0)) return false;
  const double halfWidth = partner * tolerancePpm * kPerMillion;
  // The whole spectrum is searched, since the partner normally lies far outside the lock mass's
  // own match window.
  const auto range = PeaksWithin(sortedMz, partner - halfWidth, partner + halfWidth);
  return range.first < range.second;
}

}  // namespace

std::vector<LockHit> FindLockMasses(const std::vector<double>& sortedMz,
                                    const std::vector<LockMass>& locks, double matchPpm) {
  std::vector<LockHit> hits;
  for (std::size_t lock = 0; lock < locks.size(); ++lock) {
    const double reference = locks[lock].mz;
    const double halfWidth = reference * matchPpm * kPerMillion;
    const auto range = PeaksWithin(sortedMz, reference - halfWidth, reference + halfWidth);
    if (range.first == range.second) continue;
    const double spacing = kCarbon13SpacingDa / std::abs(locks[lock].charge);
    const double partnerPpm = std::min(matchPpm, kIsotopePartnerTolerancePpm);
    // Best so far: not an isotope peak beats an isotope peak, then the smaller distance.
    std::size_t best = range.first;
    // Starting from an isotope peak at infinite distance lets the first candidate win whichever
    // kind it is.
    bool bestIsIsotope = true;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t position = range.first; position < range.second; ++position) {
      const double mz = sortedMz[position];
      const double distance = std::fabs(mz - reference);
      const bool isotope = HasMonoisotopicPartner(sortedMz, mz, spacing, partnerPpm);
      // For reference 622.02896 with peaks at 621.02665, 622.030 and 622.038 and matchPpm 20,
      // 622.030 is nearer but has its partner at 621.02665, so 622.038 replaces it. The strict
      // comparison keeps the earlier, lower m/z on a tie.
      const bool better =
          (bestIsIsotope && !isotope) || (isotope == bestIsIsotope && distance < bestDistance);
      if (better) {
        best = position;
        bestIsIsotope = isotope;
        bestDistance = distance;
      }
    }
    // Unmatched lock masses leave no entry, so a hit's position can differ from its `lock`;
    // overlapping windows may yield the same peak twice.
    hits.push_back(LockHit{lock, sortedMz[best]});
  }
  return hits;
}

}  // namespace Tavix::Host
