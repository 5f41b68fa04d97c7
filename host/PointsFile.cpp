// The calibration-points file: CSV with the header "raw,reference", one point per line.
#include "host/PointsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "host/HostErrors.h"
#include "host/NumberText.h"

namespace Tavix::Host {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeaderText = "raw,reference";
constexpr char kCommentStart = '#';
constexpr char kFieldSeparator = ',';
/// Columns of a points line: raw and reference.
constexpr std::size_t kFieldCount = 2;
/// Bytes read from the file per system call.
constexpr std::size_t kReadChunkSize = 64 * 1024;

[[noreturn]] void ThrowAtLine(const std::string& sourceName, std::size_t line,
                              const std::string& message) {
  throw DataError(sourceName + ":" + std::to_string(line) + ": " + message);
}

/// The content of one line: comment removed, spaces trimmed.
std::string_view LineContent(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t comment = line.find(kCommentStart);
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  return TrimSpaces(line);
}

/// The fields of a line, trimmed: the first kFieldCount of them, and how many there are in all.
struct Fields {
  std::array<std::string_view, kFieldCount> first;
  std::size_t count = 0;
};

Fields SplitFields(std::string_view content) {
  Fields fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t separator = content.find(kFieldSeparator, start);
    const std::size_t end = separator == std::string_view::npos ? content.size() : separator;
    if (fields.count < kFieldCount) {
      fields.first[fields.count] = TrimSpaces(content.substr(start, end - start));
    }
    ++fields.count;
    if (separator == std::string_view::npos) return fields;
    start = separator + 1;
  }
}

bool IsHeader(std::string_view content) {
  const Fields fields = SplitFields(content);
  return fields.count == kFieldCount && fields.first[0] == "raw" && fields.first[1] == "reference";
}

double ReadField(std::string_view field, const char* what, const std::string& sourceName,
                 std::size_t line) {
  if (field.empty()) ThrowAtLine(sourceName, line, std::string("the ") + what + " is missing");
  double value = 0.0;
  const NumberStatus status = ParseFiniteDouble(field, value);
  if (status != NumberStatus::kOk) {
    ThrowAtLine(sourceName, line,
                std::string("the ") + what + " " + QuoteForMessage(field) + " " +
                    DescribeNumberProblem(status));
  }
  return value;
}

CalibrationPoint ReadPoint(std::string_view content, const std::string& sourceName,
                           std::size_t line) {
  const Fields fields = SplitFields(content);
  if (fields.count == 1) {
    ThrowAtLine(sourceName, line,
                "the reference column is missing (expected two fields: raw,reference)");
  }
  if (fields.count != kFieldCount) {
    ThrowAtLine(sourceName, line,
                std::to_string(fields.count) + " fields where two are expected (raw,reference)");
  }
  CalibrationPoint point;
  point.line = line;
  point.raw = ReadField(fields.first[0], "raw value", sourceName, line);
  point.referenceMass = ReadField(fields.first[1], "reference mass", sourceName, line);
  if (!(point.referenceMass > 0.0)) {
    ThrowAtLine(sourceName, line,
                "the reference mass " + QuoteForMessage(fields.first[1]) + " is not positive");
  }
  return point;
}

}  // namespace

std::vector<CalibrationPoint> ParsePoints(std::string_view text, const std::string& sourceName) {
  if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    text.remove_prefix(kUtf8ByteOrderMark.size());
  }
  std::vector<CalibrationPoint> points;
  bool headerSeen = false;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    ++lineNumber;
    const std::string_view content = LineContent(text.substr(start, end - start));
    start = end + 1;
    if (content.empty()) continue;
    if (!headerSeen) {
      if (!IsHeader(content)) {
        ThrowAtLine(sourceName, lineNumber,
                    "expected the header '" + std::string(kHeaderText) + "', found " +
                        QuoteForMessage(content));
      }
      headerSeen = true;
      continue;
    }
    points.push_back(ReadPoint(content, sourceName, lineNumber));
  }
  if (!headerSeen) {
    throw DataError(sourceName + ": the file is empty (expected the header '" +
                    std::string(kHeaderText) + "' and points)");
  }
  return points;
}

std::vector<CalibrationPoint> ReadPointsFile(const std::string& path) {
  const auto fail = [&path](int error) -> DataError {
    return DataError(path + ": cannot read the file: " + std::strerror(error));
  };
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw fail(errno);
  std::string text;
  struct stat status {};
  int readError = 0;
  if (::fstat(descriptor, &status) != 0) {
    readError = errno;
  } else if (S_ISDIR(status.st_mode)) {
    readError = EISDIR;
  } else {
    // A regular file's size is known: the text grows once instead of by doubling.
    if (S_ISREG(status.st_mode)) text.reserve(static_cast<std::size_t>(status.st_size));
    std::vector<char> chunk(kReadChunkSize);
    while (true) {
      const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        readError = errno;
        break;
      }
      if (count == 0) break;
      text.append(chunk.data(), static_cast<std::size_t>(count));
    }
  }
  ::close(descriptor);
  if (readError != 0) throw fail(readError);
  return ParsePoints(text, path);
}

}  // namespace Tavix::Host
