// Parsing of qualified type names.
#include "framework/Factory/QualifiedTypeName.h"

#include <algorithm>

namespace Tavix::QMF::Factory {

namespace {
constexpr char kSeparator = ',';
constexpr char kVersionTag[] = "Version=";
// sizeof also counts the terminating zero: 9 - 1 = 8 characters.
constexpr std::size_t kVersionTagLength = sizeof kVersionTag - 1;
}  // namespace

QualifiedTypeName ParseQualifiedTypeName(const std::string& text) {
  std::string compact = text;
  compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());

  QualifiedTypeName parts;
  const std::size_t firstComma = compact.find(kSeparator);
  if (firstComma == std::string::npos) {
    parts.typeName = compact;
    return parts;
  }
  parts.typeName = compact.substr(0, firstComma);
  const std::size_t secondComma = compact.find(kSeparator, firstComma + 1);
  // For "A, B" the library stays empty, so FindType does not check it.
  if (secondComma == std::string::npos) return parts;

  parts.library = compact.substr(firstComma + 1, secondComma - firstComma - 1);
  const std::size_t tag = compact.find(kVersionTag, secondComma + 1);
  if (tag == std::string::npos) return parts;
  const std::size_t versionStart = tag + kVersionTagLength;
  const std::size_t versionEnd = compact.find(kSeparator, versionStart);
  parts.version =
      compact.substr(versionStart, versionEnd == std::string::npos ? std::string::npos
                                                                   : versionEnd - versionStart);
  return parts;
}

}  // namespace Tavix::QMF::Factory
