// The names a mistyped command or option most likely meant.
#include "host/cli/ClosestNames.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <limits>

#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// Characters of a candidate per edit that still counts as a misspelling of it.
constexpr std::size_t kCharactersPerEdit = 4;
/// A name shorter than this ("h" of "-h") is too short for any edit to leave it recognisable.
constexpr std::size_t kShortestEditableName = 3;
/// The score of an abbreviation: as close as one edit.
constexpr std::size_t kAbbreviationScore = 1;
constexpr std::size_t kNoScore = std::numeric_limits<std::size_t>::max();

std::string Folded(std::string_view name) {
  const std::size_t start = std::min(name.find_first_not_of('-'), name.size());
  std::string folded(name.substr(start));
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

/// Edits (insert, delete, replace, swap neighbours) that turn `a` into `b`: the optimal string
/// alignment distance, by dynamic programming over three rows.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> beforePrevious(b.size() + 1);
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], beforePrevious[j - 2] + 1);
      }
    }
    std::swap(beforePrevious, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

/// How close `given` is to `candidate` (both folded), or kNoScore when it is not close at all.
std::size_t Score(const std::string& given, const std::string& candidate) {
  if (given.empty()) return kNoScore;
  if (given.size() < candidate.size() && candidate.compare(0, given.size(), given) == 0) {
    return kAbbreviationScore;
  }
  const std::size_t allowed = candidate.size() < kShortestEditableName
                                  ? 0
                                  : std::max<std::size_t>(1, candidate.size() / kCharactersPerEdit);
  // The distance is at least the difference in length: a long argument costs no table.
  const std::size_t lengthGap = given.size() > candidate.size() ? given.size() - candidate.size()
                                                                : candidate.size() - given.size();
  if (lengthGap > allowed) return kNoScore;
  const std::size_t distance = EditDistance(given, candidate);
  return distance <= allowed ? distance : kNoScore;
}

}  // namespace

std::vector<std::string> ClosestNames(std::string_view given,
                                      const std::vector<std::string>& candidates) {
  const std::string folded = Folded(given);
  std::size_t best = kNoScore;
  std::vector<std::string> closest;
  for (const std::string& candidate : candidates) {
    const std::size_t score = Score(folded, Folded(candidate));
    if (score == kNoScore || score > best) continue;
    if (score < best) closest.clear();
    best = score;
    if (std::find(closest.begin(), closest.end(), candidate) == closest.end()) {
      closest.push_back(candidate);
    }
  }
  return closest;
}

std::string JoinAlternatives(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? " or " : ", ";
    joined += names[i];
  }
  return joined;
}

std::vector<std::string> QuotedNames(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  quoted.reserve(names.size());
  for (const std::string& name : names) quoted.push_back(QuoteForMessage(name));
  return quoted;
}

}  // namespace Tavix::Host
