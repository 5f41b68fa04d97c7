// The command-line options of `calibrate` and `apply`.
#include "host/calibrate/CalibrateOptions.h"

#include "host/CommandLine.h"
#include "host/HostErrors.h"
#include "host/NumberText.h"

namespace Tavix::Host {
namespace {

constexpr const char* kModuleDirHelp =
    "Folder of the modules (default: beside the program, or ../lib/tavix/modules)";
constexpr std::size_t kHPCCoefficientCount = 3;
constexpr std::size_t kBoundsCount = 2;

TimeLawModel ModelOption(const std::string& text) {
  const std::optional<TimeLawModel> model = ParseModelName(text);
  if (!model) {
    throw UsageError("--model: " + QuoteForMessage(text) + " is no model (expected tof1 or tof2)");
  }
  return *model;
}

std::vector<double> ConstantsOption(const std::string& text, TimeLawModel model) {
  const std::size_t count = ConstantCount(model);
  return ParseNumberList("--constants", text, count,
                         "c1,...,c" + std::to_string(count) + " for " + ModelName(model));
}

std::string FileOption(const char* option, const std::string& text) {
  if (text.empty()) throw UsageError(std::string(option) + ": the file name is empty");
  return text;
}

void AddModelAndConstants(CLI::App& command, std::string& model, std::string& constants,
                          const char* constantsHelp) {
  command.add_option("--model", model, "Time law: tof1 (3 constants) or tof2 (5)")
      ->type_name("tof1|tof2")
      ->capture_default_str();
  command.add_option("--constants", constants, constantsHelp)->type_name("c1,c2,...")->required();
}

}  // namespace

CLI::App* DeclareCalibrateOptions(CLI::App& app, CalibrateOptionTexts& texts) {
  CLI::App* command = app.add_subcommand(
      "calibrate",
      "Match a calibrant table to observed peaks, fit the time law robustly and report every "
      "calibrant's error before and after.");
  command
      ->add_option("--peaks", texts.peaks,
                   "CSV file with the header raw or raw,intensity: observed flight times [ns]")
      ->type_name("FILE")
      ->required();
  command
      ->add_option("--calibrants", texts.calibrants,
                   "Calibrant table (CSV, header name,mz or mz): a path, or the name of an "
                   "installed table such as esi-tuning-mix")
      ->type_name("MIX")
      ->required();
  AddModelAndConstants(*command, texts.model, texts.constants,
                       "Starting constants of the time law: cj in ns/Da^((j-1)/2)");
  command
      ->add_option("--match-ppm", texts.matchPpm,
                   "Half-width of the starting match window in ppm of m/z (default 1000)")
      ->type_name("W");
  command->add_flag("--no-outlier-rejection", texts.noOutlierRejection,
                    "Fit every matched calibrant");
  command->add_flag("--json", texts.json, "Print the report as one JSON object");
  command->add_option("--plot", texts.plot, "Write the before/after residual plot (SVG) to FILE")
      ->type_name("FILE.svg");
  command
      ->add_option("--write-constants", texts.writeConstants,
                   "Write the fitted constants to FILE in the form --constants reads")
      ->type_name("FILE");
  command->add_option("--module-dir", texts.moduleDirectory, kModuleDirHelp)->type_name("DIR");
  return command;
}

CLI::App* DeclareApplyOptions(CLI::App& app, ApplyOptionTexts& texts) {
  CLI::App* command = app.add_subcommand(
      "apply", "Write raw,mz for every peak of a file under a calibration, as CSV.");
  command
      ->add_option("--peaks", texts.peaks,
                   "CSV file with the header raw or raw,intensity: flight times [ns]")
      ->type_name("FILE")
      ->required();
  command->add_option("--out", texts.out, "The CSV file to write (raw,mz)")
      ->type_name("FILE")
      ->required();
  AddModelAndConstants(*command, texts.model, texts.constants,
                       "Constants of the time law: cj in ns/Da^((j-1)/2)");
  command->add_option("--hpc", texts.hpc, "Add an HPC transformator: ppm = a0 + a1*m + a2*m^2")
      ->type_name("a0,a1,a2");
  command->add_option("--raw-bounds", texts.rawBounds, "Add a raw-bounds checker [ns]")
      ->type_name("LO,HI");
  command->add_option("--module-dir", texts.moduleDirectory, kModuleDirHelp)->type_name("DIR");
  return command;
}

CalibrateRequest MakeCalibrateRequest(const CLI::App& command, const CalibrateOptionTexts& texts) {
  const auto given = [&command](const char* name) { return command.count(name) > 0; };
  CalibrateRequest request;
  request.peaksPath = FileOption("--peaks", texts.peaks);
  if (texts.calibrants.empty()) throw UsageError("--calibrants: the table name is empty");
  request.calibrants = texts.calibrants;
  request.model = ModelOption(texts.model);
  request.constants = ConstantsOption(texts.constants, request.model);
  if (given("--match-ppm")) {
    const double window =
        ParseNumberList("--match-ppm", texts.matchPpm, 1, "a window in ppm").front();
    if (!(window > 0.0 && window <= kLargestMatchWindowPpm)) {
      throw UsageError("--match-ppm: " + QuoteForMessage(texts.matchPpm) + " is outside (0, " +
                       FormatFixed(kLargestMatchWindowPpm, 0) + "] ppm");
    }
    request.matchPpm = window;
  }
  request.rejectOutliers = !texts.noOutlierRejection;
  request.json = texts.json;
  if (given("--plot")) request.plotPath = FileOption("--plot", texts.plot);
  if (given("--write-constants")) {
    request.constantsOutPath = FileOption("--write-constants", texts.writeConstants);
  }
  if (given("--module-dir")) request.moduleDirectory = texts.moduleDirectory;
  return request;
}

ApplyRequest MakeApplyRequest(const CLI::App& command, const ApplyOptionTexts& texts) {
  const auto given = [&command](const char* name) { return command.count(name) > 0; };
  ApplyRequest request;
  request.peaksPath = FileOption("--peaks", texts.peaks);
  request.outPath = FileOption("--out", texts.out);
  request.model = ModelOption(texts.model);
  request.constants = ConstantsOption(texts.constants, request.model);
  if (given("--hpc")) {
    const std::vector<double> values =
        ParseNumberList("--hpc", texts.hpc, kHPCCoefficientCount, "a0,a1,a2");
    request.hpc = HPCCoefficients{values[0], values[1], values[2]};
  }
  if (given("--raw-bounds")) {
    const std::vector<double> values =
        ParseNumberList("--raw-bounds", texts.rawBounds, kBoundsCount, "LO,HI");
    if (values[0] > values[1]) {
      throw UsageError("--raw-bounds: the lower bound " + FormatShortest(values[0]) +
                       " is above the upper bound " + FormatShortest(values[1]));
    }
    request.rawBounds = Bounds{values[0], values[1]};
  }
  if (given("--module-dir")) request.moduleDirectory = texts.moduleDirectory;
  return request;
}

}  // namespace Tavix::Host
