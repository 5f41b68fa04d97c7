// How the reference components report failures.
#include "Failure.h"

#include <charconv>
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

}  // namespace Tavix::CCO::Transformation
