// How the host's text reports (`report`, `calibrate`) write their figures: one set of decimals,
// one indentation and column gap, one form of the constants' lines, so that the two reports
// read alike and a figure reads the same in both.
//
//   text += ModelLine(model) + "Constants (as given):\n" + ConstantLines(constants);
//   FormatFixed(errorPpm, kPpmDecimals);
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/fit/TimeLaw.h"

namespace Tavix::Host {

/// Decimals of the reports' figures: flight times to 0.1 ps, masses to 1 µDa, errors to
/// 0.001 ppm, finer than anything the sample's noise of about 1 ppm resolves. The plots'
/// tooltips and legends write ppm errors alike.
inline constexpr int kRawDecimals = 4;
inline constexpr int kMassDecimals = 6;
inline constexpr int kPpmDecimals = 3;

/// Spaces before a line of a report's list or table, and between the columns of its tables.
inline constexpr std::size_t kReportIndent = 2;
inline constexpr std::size_t kReportColumnGap = 3;

/// "Model:  tof2, t = c1 + ... (t: flight time in ns, m: m/z in Da)\n": the model's name and law.
std::string ModelLine(TimeLawModel model);

/// One line per constant, "  c<j> = <shortest round-trip form> <unit>\n" (the units of the time
/// law), so that a constant can be given to --constants as it is printed.
std::string ConstantLines(const std::vector<double>& constants);

}  // namespace Tavix::Host
