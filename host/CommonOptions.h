// The options several commands of tavix-calib share, declared once with one wording, and the
// readers of option values of the form "v1,v2,...".
//
//   spec.options.push_back(ModelOption(request.model));
//   std::vector<double> hpc = ParseNumberList("--hpc", "0.5,0,0", 3, "a0,a1,a2");
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "host/cli/CommandSpec.h"
#include "host/components/ChainBuilding.h"
#include "host/fit/TimeLaw.h"

namespace Tavix::Host {

/// Reads "v1,v2,...": finite numbers separated by commas, spaces around them allowed, as many as
/// given. Throws UsageError naming `option`, the field and `form` (what was expected) otherwise.
std::vector<double> ParseNumbers(std::string_view option, std::string_view text,
                                 std::string_view form);

/// As ParseNumbers, and exactly `count` of them.
std::vector<double> ParseNumberList(std::string_view option, std::string_view text,
                                    std::size_t count, std::string_view form);

/// Checks that `values` are exactly `count`; throws UsageError naming `option` and `form`.
void CheckValueCount(std::string_view option, const std::vector<double>& values, std::size_t count,
                     std::string_view form);

/// Reads "LO,HI" with LO <= HI.
Bounds ParseBounds(std::string_view option, std::string_view text);

/// --flight-times-in-mz-array, for mzML peaks whose m/z array holds flight times.
OptionSpec FlightTimesInMzArrayOption(bool& inMzArray);

/// --model tof1|tof2|mz.
OptionSpec ModelOption(TimeLawModel& model);

/// --constants c1,c2,... or --constants @FILE: `help` says what the constants are for in this
/// command. The value may end in white space and a newline (as "$(cat FILE)" gives it); with '@'
/// the constants are read from FILE, in the form --write-constants writes ("c1,c2,...\n"), and
/// `file` names it, for the command's check that no output overwrites it. The count is checked by
/// CheckConstantCount once the whole command line is read.
OptionSpec ConstantsOption(std::vector<double>& constants, std::optional<std::string>& file,
                           const char* help);
OptionSpec ConstantsOption(std::optional<std::vector<double>>& constants,
                           std::optional<std::string>& file, const char* help);

/// The most bytes --constants @FILE reads: a line of constants is far shorter.
inline constexpr std::size_t kMaxConstantsFileSize = 64 * 1024;

/// Throws UsageError unless `constants` are as many as `model` has, in one wording for every
/// command ("--constants: 3 values given where 5 are expected (c1,c2,c3,c4,c5 for tof2)").
void CheckConstantCount(const std::vector<double>& constants, TimeLawModel model);

/// Throws UsageError when `model` is mz, which has no constants: for commands that fit a time law
/// (`what` says what the command does, e.g. "calibrate fits").
void RefuseModelWithoutConstants(TimeLawModel model, const std::string& what);

/// --hpc a0,a1,a2: the HPC transformator around the calibration function.
OptionSpec HPCOption(std::optional<HPCCoefficients>& hpc);

/// --raw-bounds LO,HI; `refusedHelp` ends the help with what becomes of a refused flight time.
OptionSpec RawBoundsOption(std::optional<Bounds>& bounds, const char* refusedHelp);

/// --index-bounds LO,HI.
OptionSpec IndexBoundsOption(std::optional<Bounds>& bounds);

/// --json: the command's report as one JSON object.
OptionSpec JsonOption(bool& json);

/// --module-dir DIR, the same for every command that loads the modules.
OptionSpec ModuleDirectoryOption(std::optional<std::string>& directory);

}  // namespace Tavix::Host
