// Running `tavix-calib calibrate` and `tavix-calib apply`: reading the inputs, loading the
// modules, computing, and writing the report and the output files.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "host/apply/ApplyRun.h"
#include "host/calibrate/CalibrateRun.h"

namespace Tavix::Host {

/// Where the commands send each warning (one line, without the program's prefix).
using WarningSink = std::function<void(const std::string&)>;

/// Reads PEAKS and MIX, runs RunCalibrate and writes the plot and the constants file, then
/// prints the report (text or JSON) to `out` and hands every warning to `warn`. Throws
/// UsageError for an output file that is one of the inputs, DataError for everything that fails
/// on the way; nothing is written or printed then.
int RunCalibrateCommand(const CalibrateRequest& request, std::ostream& out,
                        const WarningSink& warn);

/// Builds the chain, streams the peaks file through it into the output file (WriteCalibrated-
/// Peaks), and prints one summary line to `out` (none when `out` is the output, "-"); each
/// refused raw value is counted, and a
/// warning names the first. Throws UsageError for an output that is the peaks file, DataError
/// for a bad peaks file or an output that cannot be written; the output is left as it was then.
int RunApplyCommand(const ApplyRequest& request, std::ostream& out, const WarningSink& warn);

}  // namespace Tavix::Host
