// The options several commands share, and the readers of option values of the form "v1,v2,...".
#include "host/CommonOptions.h"

#include "host/io/InputFile.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"
#include "host/text/Wording.h"

namespace Tavix::Host {
namespace {

// Builds the option declarations that several commands share; each callback writes straight into
// the reference it was given, so the target has to outlive the parsing. Lists of numbers go
// through ParseNumbers, on which ParseNumberList adds a count check and ParseBounds the order of
// the two values. --constants is read without a count, since --model may follow it on the command
// line, so CheckConstantCount has to run after all options are read. Malformed values end in
// UsageError, a constants file that cannot be used in DataError.
constexpr std::size_t kBoundsCount = 2;
constexpr std::size_t kHPCCoefficientCount = 3;
constexpr const char* kConstantsOption = "--constants";
constexpr const char* kConstantsValue = "c1,c2,...";
/// The mark of --constants @FILE.
constexpr char kFileMark = '@';
/// Said after the help of --constants in every command.
constexpr const char* kConstantsFileHelp =
    " With @FILE, read from FILE as --write-constants writes them.";

/// "c1,c2,c3" for three constants.
std::string ConstantsForm(std::size_t count) {
  std::string form;
  // Only the first name goes without a comma; a count of 0 gives an empty string.
  for (std::size_t j = 1; j <= count; ++j) form += (j > 1 ? ",c" : "c") + std::to_string(j);
  return form;
}

/// `text` without the white space it ends in: spaces, tabs and line ends.
std::string_view WithoutTrailingSpace(std::string_view text) {
  // Text of nothing but white space has no such position and becomes empty. For "1,2\n" the last
  // kept character is at 2, so three characters remain.
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

/// The text of the constants: `value` itself, or after '@' the content of the file it names.
std::string ConstantsText(const std::string& value, std::optional<std::string>& file) {
  // The empty check comes first because front() needs at least one character. Without the mark,
  // `file` stays as it was.
  if (value.empty() || value.front() != kFileMark) return value;
  const std::string path = value.substr(1);
  if (path.empty()) throw UsageError(std::string(kConstantsOption) + ": '@' names no file");
  // Recorded before the file is opened, so the name is set even when reading or parsing its
  // content fails.
  file = path;
  try {
    InputFile input(path);
    // One byte more than the limit: a file of exactly 65536 bytes still passes, while a longer one
    // shows itself by filling the last byte, without being read to its end.
    std::string text(kMaxConstantsFileSize + 1, '\0');
    std::size_t size = 0;
    // One Read may bring fewer bytes than asked for, so the loop goes on until nothing more comes
    // or the buffer is full.
    while (size < text.size()) {
      const std::size_t count = input.Read(text.data() + size, text.size() - size);
      if (count == 0) break;
      size += count;
    }
    if (size > kMaxConstantsFileSize) {
      throw DataError(input.Name() + ": longer than " + std::to_string(kMaxConstantsFileSize) +
                      " bytes, too long for a line of constants");
    }
    // Cuts off the unused zero bytes, which WithoutTrailingSpace would not remove and which would
    // end up in the last number's field.
    text.resize(size);
    return text;
  } catch (const DataError& error) {
    // Puts the option's name before the reason; the error for an overlong file, thrown inside this
    // block, passes through here too.
    throw DataError(std::string(kConstantsOption) + ": " + error.what());
  }
}

}  // namespace

std::vector<double> ParseNumbers(std::string_view option, std::string_view text,
                                 std::string_view form) {
  text = WithoutTrailingSpace(text);
  std::vector<double> values;
  std::size_t start = 0;
  // A text with n commas has n + 1 fields, so an empty text or a comma at the end still hands an
  // empty field to ParseFiniteDouble instead of being skipped. The result therefore holds at least
  // one number whenever no error is thrown.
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
    // In "1,2.5" the comma is at 1, so the next field starts at 2; no further comma is found and
    // "2.5" is the last field.
    start = comma + 1;
  }
  return values;
}

void CheckValueCount(std::string_view option, const std::vector<double>& values, std::size_t count,
                     std::string_view form) {
  if (values.size() != count) {
    throw UsageError(std::string(option) + ": " +
                     CountOf(values.size(), "value given", "values given") + " where " +
                     std::to_string(count) + (count == 1 ? " is" : " are") + " expected (" +
                     std::string(form) + ")");
  }
}

std::vector<double> ParseNumberList(std::string_view option, std::string_view text,
                                    std::size_t count, std::string_view form) {
  // Parsing comes before counting, so "1,x" where three values are expected is reported for the
  // field x, not for its count.
  std::vector<double> values = ParseNumbers(option, text, form);
  CheckValueCount(option, values, count, form);
  return values;
}

Bounds ParseBounds(std::string_view option, std::string_view text) {
  const std::vector<double> values = ParseNumberList(option, text, kBoundsCount, "LO,HI");
  // Both indexes exist because ParseNumberList has checked for two values, and both values are
  // finite, so the comparison is meaningful. Equal bounds such as "5,5" pass.
  if (values[0] > values[1]) {
    throw UsageError(std::string(option) + ": the lower bound " + FormatPositional(values[0]) +
                     " is above the upper bound " + FormatPositional(values[1]));
  }
  return Bounds{values[0], values[1]};
}

OptionSpec FlightTimesInMzArrayOption(bool& inMzArray) {
  // The callback only ever sets true, so the caller has to start the flag at false.
  return FlagOption("--flight-times-in-mz-array",
                    "mzML: the flight times [ns] stand in each spectrum's m/z array, not in a "
                    "'flight time' non-standard data array.",
                    [&inMzArray] { inMzArray = true; });
}

OptionSpec ModelOption(TimeLawModel& model) {
  return ValueOption("--model", "tof1|tof2|mz",
                     "The time law: tof1, t = c1 + c2*sqrt(m) + c3*m, or tof2, which adds "
                     "c4*m^1.5 + c5*m^2 (default tof2); or mz, for raw values that are m/z "
                     "already (the m/z pass-through function, no constants; use --hpc).",
                     [&model](const std::string& value) {
                       // An unknown name throws before the assignment. Without the option, `model`
                       // keeps what the caller put there, which is how a default takes effect.
                       const std::optional<TimeLawModel> parsed = ParseModelName(value);
                       if (!parsed) {
                         throw UsageError("--model: " + QuoteForMessage(value) +
                                          " is no model (expected tof1, tof2 or mz)");
                       }
                       model = *parsed;
                     });
}

// For commands that need no difference between an option left out and an empty list: the vector
// simply keeps its earlier content when --constants is not given.
OptionSpec ConstantsOption(std::vector<double>& constants, std::optional<std::string>& file,
                           const char* help) {
  return ValueOption(kConstantsOption, kConstantsValue, std::string(help) + kConstantsFileHelp,
                     [&constants, &file](const std::string& value) {
                       constants = ParseNumbers(kConstantsOption, ConstantsText(value, file),
                                                kConstantsValue);
                     });
}

// Here the caller can tell whether --constants was given: the optional is set only once the
// numbers are parsed, and then holds at least one.
OptionSpec ConstantsOption(std::optional<std::vector<double>>& constants,
                           std::optional<std::string>& file, const char* help) {
  return ValueOption(kConstantsOption, kConstantsValue, std::string(help) + kConstantsFileHelp,
                     [&constants, &file](const std::string& value) {
                       constants = ParseNumbers(kConstantsOption, ConstantsText(value, file),
                                                kConstantsValue);
                     });
}

void RefuseModelWithoutConstants(TimeLawModel model, const std::string& what) {
  if (model != TimeLawModel::kMz) return;
  // `what` is a subject with its verb: "calibrate fits" gives "--model mz has no constants:
  // calibrate fits the constants of a time law ...".
  throw UsageError("--model mz has no constants: " + what +
                   " the constants of a time law (--model tof1 or tof2)");
}

void CheckConstantCount(const std::vector<double>& constants, TimeLawModel model) {
  // Handled apart because the general message below lists the names of the expected constants, and
  // mz has none to list.
  if (model == TimeLawModel::kMz && !constants.empty()) {
    throw UsageError(std::string(kConstantsOption) + ": --model mz has no constants");
  }
  const std::size_t count = ConstantCount(model);
  CheckValueCount(kConstantsOption, constants, count,
                  ConstantsForm(count) + " for " + ModelName(model));
}

// With "10,0,0" the deviation p is 10 ppm at every mass, so a mass of 1000 becomes 1000 / 1.00001,
// about 999.99.
OptionSpec HPCOption(std::optional<HPCCoefficients>& hpc) {
  return ValueOption("--hpc", "a0,a1,a2",
                     "Wrap the calibration function in an HPC transformator: each mass m becomes "
                     "m / (1 + p*1e-6) with p = a0 + a1*m + a2*m^2 [ppm].",
                     [&hpc](const std::string& value) {
                       const std::vector<double> values =
                           ParseNumberList("--hpc", value, kHPCCoefficientCount, "a0,a1,a2");
                       hpc = HPCCoefficients{values[0], values[1], values[2]};
                     });
}

OptionSpec RawBoundsOption(std::optional<Bounds>& bounds, const char* refusedHelp) {
  // `refusedHelp` follows "is refused" directly, so it has to bring its own leading space or
  // punctuation, and must not be null.
  return ValueOption(
      "--raw-bounds", "LO,HI",
      std::string("Put a raw-bounds checker on the chain: a flight time outside "
                  "[LO, HI] ns is refused") +
          refusedHelp,
      [&bounds](const std::string& value) { bounds = ParseBounds("--raw-bounds", value); });
}

OptionSpec IndexBoundsOption(std::optional<Bounds>& bounds) {
  return ValueOption(
      "--index-bounds", "LO,HI",
      "Put an index-bounds checker with the bounds [LO, HI] on the chain.",
      [&bounds](const std::string& value) { bounds = ParseBounds("--index-bounds", value); });
}

OptionSpec JsonOption(bool& json) {
  return FlagOption("--json", "Print the report as one JSON object.", [&json] { json = true; });
}

OptionSpec ModuleDirectoryOption(std::optional<std::string>& directory) {
  // The callback stores the text unchecked; NonEmpty declares that an empty value is not accepted.
  return ValueOption("--module-dir", "DIR",
                     "The folder of the modules (default: beside the program, else "
                     "../lib/tavix/modules from the program's folder).",
                     [&directory](const std::string& value) { directory = value; })
      .NonEmpty("folder name");
}

}  // namespace Tavix::Host
