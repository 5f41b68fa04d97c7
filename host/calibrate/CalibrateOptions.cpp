// The command-line declarations of `calibrate` and `apply`.
#include "host/calibrate/CalibrateOptions.h"

#include <string>
#include <vector>

#include "host/CommonOptions.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

// Shared by the option's declaration, its parser and the count check, so their messages name the
// option alike.
constexpr const char* kConstantsOption = "--constants";
constexpr const char* kModuleDirHelp =
    "The folder of the modules (default: beside the program, else ../lib/tavix/modules from the "
    "program's folder).";
// The reading of --hpc below indexes exactly this many values; change both together.
constexpr std::size_t kHPCCoefficientCount = 3;

// The handler keeps a reference to `model`, which must outlive the returned spec. Without the
// option the handler does not run and the request's initial model stands.
OptionSpec ModelOption(TimeLawModel& model) {
  return ValueOption("--model", "tof1|tof2",
                     "The time law: tof1, t = c1 + c2*sqrt(m) + c3*m, or tof2, which adds "
                     "c4*m^1.5 + c5*m^2 (default tof2).",
                     [&model](const std::string& value) {
                       // The model is assigned after the test, so an unknown name leaves it as it
                       // was.
                       const std::optional<TimeLawModel> parsed = ParseModelName(value);
                       if (!parsed) {
                         throw UsageError("--model: " + QuoteForMessage(value) +
                                          " is no model (expected tof1 or tof2)");
                       }
                       model = *parsed;
                     });
}

// Shared by both commands, which differ in the help text alone. The number of values is not
// checked here, because --model may still follow on the command line; CheckConstantCount does that
// at the end.
OptionSpec ConstantsOption(std::vector<double>& constants, const char* help) {
  return ValueOption(kConstantsOption, "c1,c2,...", help,
                     [&constants](const std::string& value) {
                       constants = ParseNumbers(kConstantsOption, value, "c1,c2,...");
                     })
      .Required();
}

/// The constants suit the model: checked once both options are read, whatever their order.
void CheckConstantCount(const std::vector<double>& constants, TimeLawModel model) {
  // For tof1, with its three constants, the expected form reads "c1,...,c3 for tof1"; for tof2 it
  // ends in c5. Three constants given without --model are thus refused under the default tof2.
  const std::size_t count = ConstantCount(model);
  CheckValueCount(kConstantsOption, constants, count,
                  "c1,...,c" + std::to_string(count) + " for " + ModelName(model));
}

// The optional stays unset when the option is absent, which keeps "use the default folder" apart
// from a given name. An empty name is refused rather than taken for either.
OptionSpec ModuleDirectoryOption(std::optional<std::string>& directory) {
  return ValueOption("--module-dir", "DIR", kModuleDirHelp,
                     [&directory](const std::string& value) { directory = value; })
      .NonEmpty("folder name");
}

}  // namespace

// The handlers and `finish` capture `request` by reference, so it must stay at its address for as
// long as the spec is in use. Options that are not given leave their members untouched, so the
// defaults are those `request` came with.
CommandSpec DeclareCalibrateCommand(CalibrateRequest& request, std::function<void()> chosen) {
  CommandSpec spec;
  spec.name = "calibrate";
  spec.summary =
      "Match a calibrant table to the observed peaks of a calibration acquisition, fit the time "
      "law robustly, and report every calibrant's error before and after.";
  spec.options.push_back(
      ValueOption("--peaks", "FILE",
                  "The observed peaks: CSV with the header raw or raw,intensity, then one flight "
                  "time [ns] (and intensity) per line, in any order.",
                  [&request](const std::string& value) { request.peaksPath = value; })
          .Required()
          .NonEmpty("file name"));
  // Stored as given: whether it is a path or the name of an installed table is not decided while
  // the command line is read.
  spec.options.push_back(
      ValueOption("--calibrants", "MIX",
                  "The calibrant table: CSV with the header name,mz or mz. A value with a '/' or "
                  "naming an existing file is a path; any other names an installed table, such "
                  "as esi-tuning-mix.",
                  [&request](const std::string& value) { request.calibrants = value; })
          .Required()
          .NonEmpty("table name"));
  spec.options.push_back(ModelOption(request.model));
  spec.options.push_back(
      ConstantsOption(request.constants,
                      "The starting (nominal) constants of the time law, as many as it has: cj in "
                      "ns/Da^((j-1)/2), c1 in ns. They may be several hundred ppm off."));
  spec.options.push_back(ValueOption(
      "--match-ppm", "W",
      "The half-width of the starting match window, in ppm of m/z (default 1000).",
      [&request](const std::string& value) {
        // Exactly one number is asked for, which is what lets front() be called without a test for
        // an empty list.
        const double window = ParseNumberList("--match-ppm", value, 1, "a window in ppm").front();
        // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
        // too. The low end is open and the high end closed: 0 is refused, 100000 accepted, 100001
        // refused.
        if (!(window > 0.0 && window <= kLargestMatchWindowPpm)) {
          throw UsageError("--match-ppm: " + QuoteForMessage(value) + " is outside (0, " +
                           FormatFixed(kLargestMatchWindowPpm, 0) + "] ppm");
        }
        request.matchPpm = window;
      }));
  // The flag can only switch rejection off; leaving it out keeps the request's initial setting.
  spec.options.push_back(FlagOption("--no-outlier-rejection",
                                    "Fit every matched calibrant; exclude none.",
                                    [&request] { request.rejectOutliers = false; }));
  spec.options.push_back(FlagOption("--json", "Print the report as one JSON object.",
                                    [&request] { request.json = true; }));
  spec.options.push_back(
      ValueOption("--plot", "FILE.svg",
                  "Write the residuals against m/z before and after as an SVG image, excluded "
                  "calibrants marked.",
                  [&request](const std::string& value) { request.plotPath = value; })
          .NonEmpty("file name"));
  spec.options.push_back(
      ValueOption("--write-constants", "FILE",
                  "Write the fitted constants to FILE in the form --constants reads.",
                  [&request](const std::string& value) { request.constantsOutPath = value; })
          .NonEmpty("file name"));
  spec.options.push_back(ModuleDirectoryOption(request.moduleDirectory));
  // Runs after the options have been read. The count check comes first and throws on a mismatch,
  // so `chosen` is not called for a request whose constants do not suit its model. `chosen` is
  // moved into the closure, which then owns it.
  spec.finish = [&request, chosen = std::move(chosen)] {
    CheckConstantCount(request.constants, request.model);
    chosen();
  };
  return spec;
}

// Built as for `calibrate`, with the same lifetime rule for `request`. The model, constants and
// module folder come from the same helpers, so constants written by one command are read under the
// same rules by the other.
CommandSpec DeclareApplyCommand(ApplyRequest& request, std::function<void()> chosen) {
  CommandSpec spec;
  spec.name = "apply";
  spec.summary = "Write raw,mz for every peak of a file under a calibration, as CSV.";
  spec.options.push_back(
      ValueOption("--peaks", "FILE",
                  "The peaks: CSV with the header raw or raw,intensity, one flight time [ns] per "
                  "line.",
                  [&request](const std::string& value) { request.peaksPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(
      ValueOption("--out", "FILE",
                  "The CSV file to write, raw,mz, one line per peak in file order ('-' for "
                  "standard output).",
                  [&request](const std::string& value) { request.outPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(ModelOption(request.model));
  spec.options.push_back(ConstantsOption(
      request.constants,
      "The constants of the time law, as many as it has: cj in ns/Da^((j-1)/2), c1 in ns."));
  // With 5,0,0 the shift p is 5 ppm at every mass, so m = 1000 becomes 1000 / 1.000005, about
  // 999.995. A positive p lowers the mass.
  spec.options.push_back(ValueOption(
      "--hpc", "a0,a1,a2",
      "Wrap the calibration function in an HPC transformator: each mass m becomes m / (1 + p*1e-6) "
      "with p = a0 + a1*m + a2*m^2 [ppm].",
      [&request](const std::string& value) {
        // The count passed here is what makes values[0] to values[2] exist. Their order is that of
        // the powers of m: constant, linear, quadratic.
        const std::vector<double> values =
            ParseNumberList("--hpc", value, kHPCCoefficientCount, "a0,a1,a2");
        request.hpc = HPCCoefficients{values[0], values[1], values[2]};
      }));
  // Left out, the bounds stay as the request came, and the checker is an addition rather than a
  // default.
  spec.options.push_back(ValueOption(
      "--raw-bounds", "LO,HI",
      "Put a raw-bounds checker on the chain: a flight time outside [LO, HI] ns is refused and "
      "written with an empty m/z.",
      [&request](const std::string& value) {
        request.rawBounds = ParseBounds("--raw-bounds", value);
      }));
  spec.options.push_back(ModuleDirectoryOption(request.moduleDirectory));
  // The same order as for `calibrate`: check the constants against the final model, then report
  // the command as chosen.
  spec.finish = [&request, chosen = std::move(chosen)] {
    CheckConstantCount(request.constants, request.model);
    chosen();
  };
  return spec;
}

}  // namespace Tavix::Host
