// The command line of tavix-calib: `types`, `report`, `calibrate` and `apply`, with --help and
// --version.
//
//   tavix-calib types [--module-dir DIR]
//   tavix-calib report --points FILE [--model tof1|tof2] [--constants c1,c2,...] [--fit]
//                      [--raw-bounds LO,HI] [--index-bounds LO,HI] [--hpc a0,a1,a2]
//                      [--json] [--plot FILE.svg] [--module-dir DIR]
//
// Adding a command: give ParsedCommand a Kind and a field for the command's request, write a
// Declare…Command function in CommandLine.cpp that binds each option to that field (a value is
// read and checked where it stands on the command line) and sets the kind in `finish`, and list
// the function in kCommandDeclarations. Help, usage, suggestions for misspelt names and every
// argument error then come from the declaration.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "host/CommonOptions.h"
#include "host/apply/ApplyRun.h"
#include "host/calibrate/CalibrateRun.h"
#include "host/report/CalibrationReport.h"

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
/// throws UsageError with one line in the program's words, the first problem on the command line
/// first: an unknown or misspelt command or option (named with the closest real one), a missing,
/// empty or malformed value, an option given twice or with one it excludes, an unexpected
/// argument; then a missing --points, a constant count that does not suit the model, and neither
/// --constants nor --fit.
ParsedCommand ParseCommandLine(int argc, const char* const* argv, std::ostream& out);

}  // namespace Tavix::Host
