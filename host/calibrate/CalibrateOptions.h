// The command-line declarations of `calibrate` and `apply`: their options, bound to the
// requests the commands run.
//
//   CalibrateRequest request;
//   CommandSpec calibrate = DeclareCalibrateCommand(request, [] { /* chosen */ });
#pragma once

#include <functional>

#include "host/apply/ApplyRun.h"
#include "host/calibrate/CalibrateRun.h"
#include "host/cli/CommandSpec.h"

namespace Tavix::Host {

/// The largest --match-ppm: a window of ±10 % of the m/z matches anything.
inline constexpr double kLargestMatchWindowPpm = 1e5;

/// `calibrate`: each option fills `request` as it is read; `chosen` runs once the command line
/// is complete and checked (the constants suit the model). Values of the wrong form throw
/// UsageError naming the option: an unknown model, constants that are no numbers or of the
/// wrong count, a window outside (0, kLargestMatchWindowPpm].
CommandSpec DeclareCalibrateCommand(CalibrateRequest& request, std::function<void()> chosen);

/// `apply`, likewise (and bounds given upper below lower).
CommandSpec DeclareApplyCommand(ApplyRequest& request, std::function<void()> chosen);

}  // namespace Tavix::Host
