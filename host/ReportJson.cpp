// The calibration report as one JSON object.
#include "host/ReportJson.h"

#include <array>
#include <cassert>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "host/BufferedOutput.h"

namespace Tavix::Host {
namespace {

/// Spaces per nesting level of the printed object.
constexpr std::size_t kJsonIndent = 2;
/// Room for one number as the JSON library writes it; the library's own serializer uses this
/// size.
constexpr std::size_t kJsonNumberCapacity = 64;
/// Deepest nesting of the report: the object, its points array, a point.
constexpr std::size_t kMaxDepth = 3;

/// Writes JSON in the layout of the JSON library's indented dump, so that the report reads the
/// same as a dump of the whole object, without building that object (a million points would be
/// a million small maps). Open an object or array, put Field(key) or Element() before each of
/// its values, then Close it.
class JsonWriter {
 public:
  explicit JsonWriter(BufferedOutput& output) : m_output(output) {}

  void Open(char bracket) {
    assert(m_depth < kMaxDepth && "the report nests deeper than kMaxDepth");
    m_output.Append(bracket);
    m_empty[++m_depth] = true;
  }
  /// An empty object or array closes on the same line, as "{}" or "[]".
  void Close(char bracket) {
    if (!m_empty[m_depth]) {
      m_output.Append('\n');
      m_output.AppendSpaces((m_depth - 1) * kJsonIndent);
    }
    --m_depth;
    m_output.Append(bracket);
  }
  void Element() {
    m_output.Append(m_empty[m_depth] ? "\n" : ",\n");
    m_empty[m_depth] = false;
    m_output.AppendSpaces(m_depth * kJsonIndent);
  }
  /// Keys are the report's own names, which need no escaping.
  void Field(std::string_view key) {
    Element();
    m_output.Append('"');
    m_output.Append(key);
    m_output.Append("\": ");
  }

  /// The library's own shortest form (its digits can differ from std::to_chars's where several
  /// shortest forms exist, and it writes 100 as 100.0), and null for a NaN or an infinity, as
  /// the library's dump writes them.
  void Number(double value) {
    if (!std::isfinite(value)) {
      m_output.Append("null");
      return;
    }
    std::array<char, kJsonNumberCapacity> text;
    const char* end = nlohmann::detail::to_chars(text.data(), text.data() + text.size(), value);
    m_output.Append(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
  }
  /// Type names are ASCII; should a component ever hand out other bytes, they are replaced
  /// rather than failing the report.
  void String(const std::string& text) {
    m_output.Append(
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  void Literal(std::string_view text) { m_output.Append(text); }

 private:
  BufferedOutput& m_output;
  std::size_t m_depth = 0;
  std::array<bool, kMaxDepth + 1> m_empty{};  // whether the container at each depth is empty
};

/// The fields of a point object, in order.
struct PointField {
  const char* key;
  double PointResult::*value;
};
const PointField kPointFields[] = {
    {"raw", &PointResult::raw},
    {"referenceMass", &PointResult::referenceMass},
    {"mass", &PointResult::mass},
    {"errorPpm", &PointResult::errorPpm},
};

void NumberArray(JsonWriter& json, const std::vector<double>& values) {
  json.Open('[');
  for (const double value : values) {
    json.Element();
    json.Number(value);
  }
  json.Close(']');
}

}  // namespace

void WriteReportJson(const CalibrationReport& report, std::ostream& out) {
  BufferedOutput output(out);
  JsonWriter json(output);
  json.Open('{');
  json.Field("model");
  json.String(ModelName(report.model));
  json.Field("constants");
  NumberArray(json, report.constants);
  json.Field("fitted");
  json.Literal(report.fitted ? "true" : "false");
  json.Field("points");
  json.Open('[');
  for (const PointResult& point : report.points) {
    json.Element();
    json.Open('{');
    for (const PointField& field : kPointFields) {
      json.Field(field.key);
      json.Number(point.*field.value);
    }
    json.Close('}');
  }
  json.Close(']');
  json.Field("stdDev");
  json.Number(report.stdDev);
  json.Field("stdDevPpm");
  json.Number(report.stdDevPpm);
  json.Field("stdDevPpmUnbiased");
  json.Number(report.stdDevPpmUnbiased);
  json.Field("degreesOfFreedomUsed");
  json.Literal(std::to_string(report.degreesOfFreedomUsed));
  json.Field("chain");
  json.Open('[');
  for (const std::string& level : report.chain) {
    json.Element();
    json.String(level);
  }
  json.Close(']');
  json.Close('}');
  output.Append('\n');
  output.Flush();
}

std::string FormatReportJson(const CalibrationReport& report) {
  std::ostringstream text;
  WriteReportJson(report, text);
  return text.str();
}

}  // namespace Tavix::Host
