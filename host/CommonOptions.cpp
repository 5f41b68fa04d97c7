// Readers of option values of the form "v1,v2,...".
#include "host/CommonOptions.h"

#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

constexpr std::size_t kBoundsCount = 2;

}  // namespace

std::vector<double> ParseNumbers(std::string_view option, std::string_view text,
                                 std::string_view form) {
  std::vector<double> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view field = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    double value = 0.0;
    const NumberStatus status = ParseFiniteDouble(field, value);
    if (status != NumberStatus::kOk) {
      throw UsageError(std::string(option) + ": " + QuoteForMessage(TrimSpaces(field)) + " " +
                       DescribeNumberProblem(status) + " (expected " + std::string(form) + ")");
    }
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return values;
}

void CheckValueCount(std::string_view option, const std::vector<double>& values, std::size_t count,
                     std::string_view form) {
  if (values.size() != count) {
    throw UsageError(std::string(option) + ": " + std::to_string(values.size()) +
                     " values given where " + std::to_string(count) + " are expected (" +
                     std::string(form) + ")");
  }
}

std::vector<double> ParseNumberList(std::string_view option, std::string_view text,
                                    std::size_t count, std::string_view form) {
  std::vector<double> values = ParseNumbers(option, text, form);
  CheckValueCount(option, values, count, form);
  return values;
}

Bounds ParseBounds(std::string_view option, std::string_view text) {
  const std::vector<double> values = ParseNumberList(option, text, kBoundsCount, "LO,HI");
  if (values[0] > values[1]) {
    throw UsageError(std::string(option) + ": the lower bound " + FormatShortest(values[0]) +
                     " is above the upper bound " + FormatShortest(values[1]));
  }
  return Bounds{values[0], values[1]};
}

}  // namespace Tavix::Host
