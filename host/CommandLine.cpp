// The command line of tavix-calib: `types` and `report`, with --help and --version.
#include "host/CommandLine.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "host/HostErrors.h"
#include "host/NumberText.h"
#include "host/calibrate/CalibrateOptions.h"

namespace Tavix::Host {
namespace {

constexpr std::size_t kBoundsCount = 2;
constexpr std::size_t kHPCCoefficientCount = 3;

std::string UsageHint(const CLI::App* command) {
  const std::string name = command->get_parent() != nullptr ? "tavix-calib " + command->get_name()
                                                            : std::string("tavix-calib");
  return " (see '" + name + " --help')";
}

Bounds ParseBounds(const std::string& option, const std::string& text) {
  const std::vector<double> values = ParseNumberList(option, text, kBoundsCount, "LO,HI");
  if (values[0] > values[1]) {
    throw UsageError(option + ": the lower bound " + FormatShortest(values[0]) +
                     " is above the upper bound " + FormatShortest(values[1]));
  }
  return Bounds{values[0], values[1]};
}

std::string ConstantsForm(std::size_t count) {
  std::string form;
  for (std::size_t j = 1; j <= count; ++j) form += (j > 1 ? ",c" : "c") + std::to_string(j);
  return form;
}

/// The raw option texts of `report`, turned into a ReportRequest once the parse succeeded.
struct ReportOptionTexts {
  std::string points;
  std::string model = "tof2";
  std::string constants;
  bool fit = false;
  std::string rawBounds;
  std::string indexBounds;
  std::string hpc;
  bool json = false;
  std::string plot;
  std::string moduleDirectory;
};

ReportRequest MakeReportRequest(const CLI::App& report, const ReportOptionTexts& texts) {
  const auto given = [&report](const char* name) { return report.count(name) > 0; };
  ReportRequest request;
  if (texts.points.empty()) throw UsageError("--points: the file name is empty");
  request.pointsPath = texts.points;
  const std::optional<TimeLawModel> model = ParseModelName(texts.model);
  if (!model) {
    throw UsageError("--model: " + QuoteForMessage(texts.model) +
                     " is no model (expected tof1 or tof2)");
  }
  request.model = *model;
  request.fit = texts.fit;
  if (given("--constants")) {
    const std::size_t count = ConstantCount(request.model);
    request.constants = ParseNumberList("--constants", texts.constants, count,
                                        ConstantsForm(count) + " for " + texts.model);
  } else if (!request.fit) {
    throw UsageError("report needs --constants or --fit" + UsageHint(&report));
  }
  if (given("--raw-bounds")) request.rawBounds = ParseBounds("--raw-bounds", texts.rawBounds);
  if (given("--index-bounds")) {
    request.indexBounds = ParseBounds("--index-bounds", texts.indexBounds);
  }
  if (given("--hpc")) {
    const std::vector<double> values =
        ParseNumberList("--hpc", texts.hpc, kHPCCoefficientCount, "a0,a1,a2");
    request.hpc = HPCCoefficients{values[0], values[1], values[2]};
  }
  request.json = texts.json;
  if (given("--plot")) {
    if (texts.plot.empty()) throw UsageError("--plot: the file name is empty");
    request.plotPath = texts.plot;
  }
  if (given("--module-dir")) request.moduleDirectory = texts.moduleDirectory;
  return request;
}

}  // namespace

std::vector<double> ParseNumberList(std::string_view option, std::string_view text,
                                    std::size_t count, std::string_view form) {
  std::vector<double> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view field = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    double value = 0.0;
    const NumberStatus status = ParseFiniteDouble(field, value);
    if (status != NumberStatus::kOk) {
      throw UsageError(std::string(option) + ": " + QuoteForMessage(TrimSpaces(field)) + " " +
                       DescribeNumberProblem(status) + " (expected " + std::string(form) + ")");
    }
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (values.size() != count) {
    throw UsageError(std::string(option) + ": " + std::to_string(values.size()) +
                     " values given where " + std::to_string(count) + " are expected (" +
                     std::string(form) + ")");
  }
  return values;
}

ParsedCommand ParseCommandLine(int argc, const char* const* argv, std::ostream& out) {
  CLI::App app{
      "Calibration reports of time-of-flight mass calibrations, computed by the "
      "Tavix.CCO.Utilities components.",
      "tavix-calib"};
  app.set_version_flag("--version", kVersionText);
  app.require_subcommand(1);

  std::string typesModuleDirectory;
  CLI::App* types =
      app.add_subcommand("types",
                         "List every component type of the loaded modules: full name, identifier, "
                         "version, library.");
  types
      ->add_option("--module-dir", typesModuleDirectory,
                   "Folder of the modules (default: beside the program, or ../lib/tavix/modules)")
      ->type_name("DIR");

  ReportOptionTexts texts;
  CLI::App* report = app.add_subcommand(
      "report",
      "Calibrate the points of a file and report every point's mass error and the "
      "three deviation figures.");
  report
      ->add_option("--points", texts.points,
                   "CSV file with the header raw,reference: flight time [ns], m/z [Da]")
      ->type_name("FILE")
      ->required();
  report->add_option("--model", texts.model, "Time law: tof1 (3 constants) or tof2 (5)")
      ->type_name("tof1|tof2")
      ->capture_default_str();
  CLI::Option* fit =
      report->add_flag("--fit", texts.fit, "Fit the constants to the points (least squares)");
  report->add_option("--constants", texts.constants, "Constants of the time law, in ns/Da^(j/2)")
      ->type_name("c1,c2,...")
      ->excludes(fit);
  report->add_option("--raw-bounds", texts.rawBounds, "Add a raw-bounds checker [ns]")
      ->type_name("LO,HI");
  report->add_option("--index-bounds", texts.indexBounds, "Add an index-bounds checker")
      ->type_name("LO,HI");
  report->add_option("--hpc", texts.hpc, "Add an HPC transformator: ppm = a0 + a1*m + a2*m^2")
      ->type_name("a0,a1,a2");
  report->add_flag("--json", texts.json, "Print the report as one JSON object");
  report->add_option("--plot", texts.plot, "Write the residual plot (SVG) to FILE")
      ->type_name("FILE.svg");
  report
      ->add_option("--module-dir", texts.moduleDirectory,
                   "Folder of the modules (default: beside the program, or ../lib/tavix/modules)")
      ->type_name("DIR");

  CalibrateOptionTexts calibrateTexts;
  CLI::App* calibrate = DeclareCalibrateOptions(app, calibrateTexts);
  ApplyOptionTexts applyTexts;
  CLI::App* apply = DeclareApplyOptions(app, applyTexts);

  // CLI11 reports a misspelt command as a missing one; name it instead.
  if (argc > 1 && argv[1][0] != '-' && !types->check_name(argv[1]) &&
      !report->check_name(argv[1]) && !calibrate->check_name(argv[1]) &&
      !apply->check_name(argv[1])) {
    throw UsageError(QuoteForMessage(argv[1]) +
                     " is no command (expected types, report, calibrate or apply)" +
                     UsageHint(&app));
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      // --help or --version: CLI11 prints the help of the command it was given to, or the
      // version, to `out`; nothing goes to the error stream on success.
      app.exit(error, out, out);
      return ParsedCommand{};
    }
    const CLI::App* failed = report->parsed()      ? report
                             : calibrate->parsed() ? calibrate
                             : apply->parsed()     ? apply
                             : types->parsed()     ? types
                                                   : &app;
    throw UsageError(std::string(error.what()) + UsageHint(failed));
  }

  ParsedCommand command;
  if (types->parsed()) {
    command.kind = ParsedCommand::Kind::kTypes;
    if (types->count("--module-dir") > 0) command.moduleDirectory = typesModuleDirectory;
    return command;
  }
  if (calibrate->parsed()) {
    command.kind = ParsedCommand::Kind::kCalibrate;
    command.calibrate = MakeCalibrateRequest(*calibrate, calibrateTexts);
    return command;
  }
  if (apply->parsed()) {
    command.kind = ParsedCommand::Kind::kApply;
    command.apply = MakeApplyRequest(*apply, applyTexts);
    return command;
  }
  command.kind = ParsedCommand::Kind::kReport;
  command.report = MakeReportRequest(*report, texts);
  return command;
}

}  // namespace Tavix::Host
