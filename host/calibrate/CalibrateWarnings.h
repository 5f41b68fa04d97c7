// The warnings of a calibrate run: a calibration that got worse, too few calibrants used, many
// lost, ambiguous matches, matching that did not settle.
//
//   for (const std::string& warning : CollectCalibrateWarnings(result)) std::cerr << warning;
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/calibrate/CalibrateRun.h"

namespace Tavix::Host {

/// More than this share of the calibrants unmatched or excluded gets a warning: a calibration
/// mix whose ions mostly do not show, or show off their place, is the wrong mix or a wrong
/// starting calibration.
inline constexpr double kLargeLossShare = 0.25;

/// Duplicate calibrants named at most; the rest are counted.
inline constexpr std::size_t kListedDuplicates = 5;

/// Ambiguous matches named one by one at most; the rest are counted in one line.
inline constexpr std::size_t kListedAmbiguousMatches = 20;

/// One line per warning, without a program prefix, in this order: the interior leave-one-out
/// error above the starting constants' RMS error over the same interior calibrants; duplicate
/// calibrants (the first kListedDuplicates named); non-physical peaks (the first
/// kListedNonPhysicalPeaks lines named); fewer than k + 2 calibrants used; more than
/// kLargeLossShare of the calibrants unmatched or excluded; each ambiguous match (named by table
/// line; the first kListedAmbiguousMatches, then one line counting the rest); matching that had not
/// settled after its last round.
std::vector<std::string> CollectCalibrateWarnings(const CalibrateResult& result);

}  // namespace Tavix::Host
