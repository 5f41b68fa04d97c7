// The one channel through which every command hands its warnings to the program.
#pragma once

#include <functional>
#include <string>

namespace Tavix::Host {

/// Receives each warning as one line of text, without the program's prefix; the program decides
/// where it goes (standard error, after the command's own output).
using WarningSink = std::function<void(const std::string&)>;

}  // namespace Tavix::Host
