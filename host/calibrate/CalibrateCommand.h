// `tavix-calib calibrate`: its options and its run.
//
//   CalibrateRequest request;
//   CommandSpec spec = DeclareCalibrateCommand(request, [] { /* the command line chose it */ });
//   int code = RunCalibrateCommand(request, std::cout, warn);
#pragma once

#include <functional>
#include <ostream>

#include "host/calibrate/CalibrateRun.h"
#include "host/cli/CommandSpec.h"
#include "host/support/Warnings.h"

namespace Tavix::Host {

/// The largest --match-ppm: a window of ±10 % of the m/z matches anything.
inline constexpr double kLargestMatchWindowPpm = 1e5;

/// Each option fills `request` as it is read; `chosen` runs once the command line is complete
/// and checked (the constants suit the model). Values of the wrong form throw UsageError naming
/// the option: an unknown model, constants that are no numbers or of the wrong count, a window
/// outside (0, kLargestMatchWindowPpm].
CommandSpec DeclareCalibrateCommand(CalibrateRequest& request, std::function<void()> chosen);

/// Reads PEAKS and MIX, runs RunCalibrate and writes the plot and the constants file, then
/// prints the report (text or JSON) to `out` and hands every warning to `warn`. Throws
/// UsageError for an output file that is one of the inputs, DataError for everything that fails
/// on the way; nothing is written or printed then.
int RunCalibrateCommand(const CalibrateRequest& request, std::ostream& out,
                        const WarningSink& warn);

}  // namespace Tavix::Host
