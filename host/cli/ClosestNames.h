// The names a mistyped command or option most likely meant, for "did you mean ...?" hints.
//
//   ClosestNames("--point", {"--points", "--plot"});  // {"--points"}
//   JoinAlternatives({"'a'", "'b'", "'c'"});           // "'a', 'b' or 'c'"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tavix::Host {

/// The candidates closest to `given`, in their order in `candidates`; empty when none is close.
/// Names are compared without their leading dashes and without regard to case. A candidate is
/// close when `given` is the start of it (an abbreviation), or when few edits turn one into the
/// other: inserting, deleting or replacing a character, or swapping two neighbours, at most one
/// edit per four characters of the candidate (at least one, none for names under three
/// characters). Only the closest are returned,
/// all of them when several are equally close.
std::vector<std::string> ClosestNames(std::string_view given,
                                      const std::vector<std::string>& candidates);

/// "a", "a or b", "a, b or c": the alternatives of a message, in their order.
std::string JoinAlternatives(const std::vector<std::string>& names);

/// Each name in single quotes (as QuoteForMessage writes it).
std::vector<std::string> QuotedNames(const std::vector<std::string>& names);

}  // namespace Tavix::Host
