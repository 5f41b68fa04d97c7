// `tavix-calib apply`: its options and its run.
//
//   ApplyRequest request;
//   CommandSpec spec = DeclareApplyCommand(request, [] { /* the command line chose it */ });
//   int code = RunApplyCommand(request, std::cout, warn);
#pragma once

#include <functional>
#include <ostream>

#include "host/apply/ApplyRun.h"
#include "host/cli/CommandSpec.h"
#include "host/support/Warnings.h"

namespace Tavix::Host {

/// Each option fills `request` as it is read; `chosen` runs once the command line is complete
/// and checked (the constants suit the model, bounds not upper below lower).
CommandSpec DeclareApplyCommand(ApplyRequest& request, std::function<void()> chosen);

/// Builds the chain, streams the peaks file through it into the output file (WriteCalibrated-
/// Peaks), and prints one summary line to `out` (none when `out` is the output, "-"); each
/// refused raw value is counted, and a warning names the first. Throws UsageError for an output
/// that is the peaks file, DataError for a bad peaks file or an output that cannot be written;
/// the output is left as it was then.
int RunApplyCommand(const ApplyRequest& request, std::ostream& out, const WarningSink& warn);

}  // namespace Tavix::Host
