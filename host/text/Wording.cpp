// Small rules of the host's wording.
#include "host/text/Wording.h"

#include <algorithm>

namespace Tavix::Host {
namespace {

/// The lower-case form of an ASCII letter; every other byte as it is (no locale, so that UTF-8
/// bytes are never changed).
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string CountOf(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace Tavix::Host
