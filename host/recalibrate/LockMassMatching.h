// Finding the lock masses in one spectrum: for each lock mass, the nearest peak within a window
// in ppm, where a peak that is the 13C isotope peak of another peak loses to any that is not.
//
//   std::vector<LockMass> locks = {{"lock 1", 322.048121, 1}, {"lock 2", 622.028960, 1}};
//   std::vector<LockHit> hits = FindLockMasses(sortedMz, locks, 20.0);
//   // hits[i].lock indexes `locks`, hits[i].observedMz is the peak's m/z
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Tavix::Host {

/// One lock mass: a known ion present in many spectra of a run.
struct LockMass {
  std::string name;
  double mz = 0.0;  // reference m/z, Da
  int charge = 1;   // nonzero; sets the isotope spacing 1.00336/|charge| Da
};

/// Mass difference of the 13C and the 12C isotope peak of a singly charged ion:
/// m(13C) - m(12C) = 1.0033548378 Da (atomic masses of the 2016 atomic mass evaluation).
inline constexpr double kCarbon13SpacingDa = 1.0033548378;

/// A lock mass found in a spectrum.
struct LockHit {
  std::size_t lock = 0;     // index into the lock masses
  double observedMz = 0.0;  // the matched peak's m/z
};

/// How far from one 13C spacing below a candidate its partner may lie, ppm: both peaks sit in one
/// spectrum, so the drift moves them alike and only their centroids' scatter (a few ppm) and the
/// other isotopes' share of the M+1 peak separate them from the exact spacing.
inline constexpr double kIsotopePartnerTolerancePpm = 10.0;

/// For each lock mass (in table order), the peak of `sortedMz` (ascending) nearest to it within
/// ±matchPpm of its reference m/z, or none. A candidate peak that has a partner 1.00336/|z| Da
/// below it (within ±min(matchPpm, 10) ppm of where that partner would be) is taken for the 13C
/// peak of that
/// partner's ion and loses to every candidate that has none; when every candidate is such a
/// peak, the nearest is taken (the robust fit then judges it). Ties of distance go to the lower
/// m/z. O(locks · log peaks + candidates · log peaks).
std::vector<LockHit> FindLockMasses(const std::vector<double>& sortedMz,
                                    const std::vector<LockMass>& locks, double matchPpm);

}  // namespace Tavix::Host
