// The command-line options of `calibrate` and `apply`, declared on the program's parser and
// turned into their requests.
//
//   CalibrateOptionTexts texts;
//   CLI::App* calibrate = DeclareCalibrateOptions(app, texts);
//   app.parse(argc, argv);
//   if (calibrate->parsed()) CalibrateRequest request = MakeCalibrateRequest(*calibrate, texts);
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "host/calibrate/ApplyRun.h"
#include "host/calibrate/CalibrateRun.h"

namespace Tavix::Host {

/// The largest --match-ppm: a window of ±10 % of the m/z matches anything.
inline constexpr double kLargestMatchWindowPpm = 1e5;

/// The option texts as given, checked and converted once the parse succeeded.
struct CalibrateOptionTexts {
  std::string peaks;
  std::string calibrants;
  std::string model = "tof2";
  std::string constants;
  std::string matchPpm;
  bool noOutlierRejection = false;
  bool json = false;
  std::string plot;
  std::string writeConstants;
  std::string moduleDirectory;
};

struct ApplyOptionTexts {
  std::string peaks;
  std::string out;
  std::string model = "tof2";
  std::string constants;
  std::string hpc;
  std::string rawBounds;
  std::string moduleDirectory;
};

CLI::App* DeclareCalibrateOptions(CLI::App& app, CalibrateOptionTexts& texts);
CLI::App* DeclareApplyOptions(CLI::App& app, ApplyOptionTexts& texts);

/// Throw UsageError naming the option for a value of the wrong form: an empty file name, an
/// unknown model, constants of the wrong count, a window outside (0, kLargestMatchWindowPpm].
CalibrateRequest MakeCalibrateRequest(const CLI::App& command, const CalibrateOptionTexts& texts);
ApplyRequest MakeApplyRequest(const CLI::App& command, const ApplyOptionTexts& texts);

}  // namespace Tavix::Host
