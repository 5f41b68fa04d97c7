// Small rules of the host's wording: a count with its noun in the right number, and names
// compared as a person types them.
//
//   CountOf(1, "peak", "peaks");           // "1 peak"
//   CountOf(16, "peak", "peaks");          // "16 peaks"
//   SameIgnoringCase("TOF2", "tof2");      // true
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Tavix::Host {

/// "<count> <one>" for a count of 1, else "<count> <many>".
std::string CountOf(std::size_t count, std::string_view one, std::string_view many);

/// Whether `a` and `b` are the same but for the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace Tavix::Host
