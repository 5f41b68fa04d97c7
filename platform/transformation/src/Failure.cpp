// How the reference components report failures.
#include "Failure.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "Tavix/QMF/IException.h"

namespace Tavix::CCO::Transformation {

void ThrowFailure(const char* sourceFile, int line, const std::string& function, const char* id,
                  const std::string& argument) {
  throw QMF::Exception::Create("QMF", sourceFile, line, function, id, argument);
}

std::string FormatReal(double value) {
  // The longest shortest-round-trip text of a double, "-2.2250738585072014e-308", has 24
  // characters; 32 leaves room.
  constexpr std::size_t kBufferSize = 32;
  char buffer[kBufferSize];
  const std::to_chars_result result = std::to_chars(buffer, buffer + kBufferSize, value);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
}

std::string FormatPositionalReal(double value) {
  // Positional notation stays short in this range: at most 21 digits before the point, and
  // from 1e-6 on at most 23 after it.
  constexpr double kSmallest = 1e-6;
  constexpr double kLargest = 1e21;
  const double magnitude = std::fabs(value);
  if (!(magnitude < kLargest) || (magnitude < kSmallest && value != 0.0)) return FormatReal(value);
  constexpr std::size_t kBufferSize = 64;
  char buffer[kBufferSize];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::fixed);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : FormatReal(value);
}

}  // namespace Tavix::CCO::Transformation
