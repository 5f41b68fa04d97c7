// The whole tavix-calib program as a function, so that tests can run it in-process too.
#pragma once

#include <iosfwd>

namespace Tavix::Host {

/// Runs tavix-calib with `argv`: the report or type list goes to `out`, errors and warnings to
/// `err` (each one line starting "tavix-calib: "). Returns the exit code: kExitSuccess,
/// kExitDataError or kExitUsageError. Never throws; nothing is written to `out` or to a plot
/// file when the command fails.
int RunHost(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace Tavix::Host
