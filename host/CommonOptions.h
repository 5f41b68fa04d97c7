// Readers of option values of the form "v1,v2,...", shared by the commands of tavix-calib.
//
//   std::vector<double> hpc = ParseNumberList("--hpc", "0.5,0,0", 3, "a0,a1,a2");
//   Bounds raw = ParseBounds("--raw-bounds", "1000,90000");
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/components/ChainBuilding.h"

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

}  // namespace Tavix::Host
