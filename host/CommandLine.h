// The command line of tavix-calib: `types` and `report`, with --help and --version.
//
//   tavix-calib types [--module-dir DIR]
//   tavix-calib report --points FILE [--model tof1|tof2] [--constants c1,c2,...] [--fit]
//                      [--raw-bounds LO,HI] [--index-bounds LO,HI] [--hpc a0,a1,a2]
//                      [--json] [--plot FILE.svg] [--module-dir DIR]
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/CalibrationReport.h"
#include "host/calibrate/ApplyRun.h"
#include "host/calibrate/CalibrateRun.h"

namespace Tavix::Host {

/// The text --version prints.
inline constexpr const char* kVersionText = "tavix-calib 2.1.73.0";

/// What the command line asks for.
struct ParsedCommand {
  enum class Kind {
    kDone,       // --help or --version: the text is printed, nothing more to do
    kTypes,      // list the component types
    kReport,     // run a calibration report
    kCalibrate,  // calibrate from peaks and a calibrant table
    kApply,      // write the m/z of every peak under a calibration
  };
  Kind kind = Kind::kDone;
  std::optional<std::string> moduleDirectory;  // for kTypes; kReport has its own in `report`
  ReportRequest report;
  CalibrateRequest calibrate;
  ApplyRequest apply;
};

/// Parses `argv`. --help and --version print to `out` and give Kind::kDone. Every other problem
/// throws UsageError with one line naming the option: an unknown option or command, a missing
/// --points, a value of the wrong form, a constant count that does not suit the model, neither
/// --constants nor --fit, or both, and bounds given upper below lower.
ParsedCommand ParseCommandLine(int argc, const char* const* argv, std::ostream& out);

/// Reads an option's value "v1,v2,...": exactly `count` finite numbers separated by commas
/// (spaces around them allowed). Throws UsageError naming `option` otherwise.
std::vector<double> ParseNumberList(std::string_view option, std::string_view text,
                                    std::size_t count, std::string_view form);

}  // namespace Tavix::Host
