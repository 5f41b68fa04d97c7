// The two kinds of failure the host reports, and the exit codes they map to.
#pragma once

#include <stdexcept>
#include <string>

namespace Tavix::Host {

/// Exit codes of tavix-calib.
inline constexpr int kExitSuccess = 0;
/// Bad data, a component that refused a value, a module that failed to load, a file that could
/// not be written: the command was well formed but could not be carried out.
inline constexpr int kExitDataError = 1;
/// The command line itself is wrong: unknown or missing options, option values of the wrong form.
inline constexpr int kExitUsageError = 2;
/// A calibration that the data do not support: `calibrate` refused to give its constants (a
/// quality gate fired), so nothing was written.
inline constexpr int kExitQualityGate = 3;

/// A command line that cannot be run; `what()` is one line naming the option.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Input or run-time failure; `what()` is one line naming the file and line where there is one.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A calibration the data do not support; `what()` is one line saying what to do.
class QualityGateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Tavix::Host
