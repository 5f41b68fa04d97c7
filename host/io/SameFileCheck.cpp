// SameFileCheck: an output may not be one of the files the command reads.
#include "host/io/SameFileCheck.h"

#include <optional>

#include "host/platform/FileIdentity.h"
#include "host/support/Failures.h"

namespace Tavix::Host {

void RefuseOutputThatIsAnInput(std::string_view option, const std::string& output,
                               const std::vector<std::string>& inputs) {
  using Platform::kStandardStreamPath;
  const std::optional<Platform::FileIdentity> written = output == kStandardStreamPath
                                                            ? Platform::IdentifyStandardOutput()
                                                            : Platform::IdentifyRegularFile(output);
  if (!written) return;
  for (const std::string& input : inputs) {
    const std::optional<Platform::FileIdentity> read = input == kStandardStreamPath
                                                           ? Platform::IdentifyStandardInput()
                                                           : Platform::IdentifyRegularFile(input);
    if (read == written) {
      throw UsageError(std::string(option) + ": '" + output + "' is the input file '" + input +
                       "': writing it would destroy what is read");
    }
  }
}

}  // namespace Tavix::Host
