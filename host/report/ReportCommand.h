// `tavix-calib report`: its options and its run.
//
//   ReportRequest request;
//   CommandSpec spec = DeclareReportCommand(request, [] { /* the command line chose it */ });
//   int code = RunReportCommand(request, std::cout, warn);
#pragma once

#include <functional>
#include <ostream>

#include "host/cli/CommandSpec.h"
#include "host/report/CalibrationReport.h"
#include "host/support/Warnings.h"

namespace Tavix::Host {

/// Each option fills `request` as it is read; `chosen` runs once the command line is complete
/// and checked: --points given, constants that suit the model, or --fit.
CommandSpec DeclareReportCommand(ReportRequest& request, std::function<void()> chosen);

/// Reads the points, computes the report through the components and writes the plot, then prints
/// the report (text or JSON) to `out`; warnings go to `warn` after it. The plot is committed only
/// once the report is out. Throws UsageError for a plot that is the points file, DataError for
/// everything that fails on the way; nothing is written then.
int RunReportCommand(const ReportRequest& request, std::ostream& out, const WarningSink& warn);

}  // namespace Tavix::Host
