// The calibration report as one JSON object.
#include "host/report/ReportJson.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

#include "host/text/BufferedOutput.h"
#include "host/text/ChunkedFormatting.h"
#include "host/text/JsonWriter.h"

namespace Tavix::Host {
namespace {

/// The fields of a point object, in order.
struct PointField {
  const char* key;
  const std::vector<double> PointTable::*values;
};
const PointField kPointFields[] = {
    {"raw", &PointTable::raws},
    {"referenceMass", &PointTable::referenceMasses},
    {"mass", &PointTable::masses},
    {"errorPpm", &PointTable::errorsPpm},
};

constexpr std::size_t kFieldCount = std::size(kPointFields);

/// The text of a point object around its numbers, as the writer lays it out at the array's
/// depth: taken from the writer itself once (the layout does not depend on the values), so
/// that each point is a few fixed-size copies and its numbers.
class PointLayout {
  /// A piece of layout, padded so that it is copied whole in one fixed-size copy: room for a
  /// comma, a line end, the indentation of the points' depth (3 levels) and the longest key.
  static constexpr std::size_t kPieceRoom = 48;
  struct Piece {
    char text[kPieceRoom] = {};
    std::size_t size = 0;
  };

 public:
  explicit PointLayout(const JsonWriter& json) {
    for (const bool comma : {false, true}) {
      BufferedOutput probe;
      JsonWriter point = json.Continuation(probe, comma);
      std::size_t mark = 0;
      const auto take = [&](Piece& piece) {
        const std::string_view text = probe.Text().substr(mark);
        assert(text.size() <= kPieceRoom && "a point's layout piece fits its room");
        piece.size = std::min(text.size(), kPieceRoom);
        text.copy(piece.text, text.size());
        mark = probe.Text().size();
      };
      point.Element();
      point.Open('{');
      for (std::size_t f = 0; f < kFieldCount; ++f) {
        point.Field(kPointFields[f].key);
        take(f == 0 ? m_open[comma ? 1 : 0] : m_between[f - 1]);
        point.Number(0.0);
        mark = probe.Text().size();
      }
      point.Close('}');
      take(m_close);
    }
  }

  /// Room one point takes at most.
  static constexpr std::size_t kPointRoom =
      (kFieldCount + 1) * sizeof(Piece::text) + kFieldCount * JsonWriter::kNumberRoom;

  void Put(BufferedOutput& output, const PointTable& points, std::size_t index, bool comma) const {
    // The digits of all the numbers first: each is a long chain of multiplications, which run
    // side by side where nothing waits for the text before.
    const std::array<ShortestDigits, kFieldCount> numbers =
        DigitsOfFields(points, index, std::make_index_sequence<kFieldCount>());
    char* out = output.Reserve(kPointRoom);
    out = Place(out, m_open[comma ? 1 : 0]);
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      if (f > 0) out = Place(out, m_between[f - 1]);
      out = JsonWriter::PutNumber(out, numbers[f]);
    }
    output.Commit(Place(out, m_close));
  }

 private:
  /// The digits of the point's numbers, each made in its place in the array: copied from a
  /// temporary, the copy would read in 16 bytes what was stored in smaller parts, which the
  /// processor cannot forward from its stores and waits for.
  template <std::size_t... Field>
  static std::array<ShortestDigits, kFieldCount> DigitsOfFields(const PointTable& points,
                                                                std::size_t index,
                                                                std::index_sequence<Field...>) {
    return {ShortestDigitsOf((points.*kPointFields[Field].values)[index])...};
  }

  static char* Place(char* out, const Piece& piece) {
    std::memcpy(out, piece.text, sizeof piece.text);
    return out + piece.size;
  }

  Piece m_open[2];  // without and with the comma before
  Piece m_between[kFieldCount - 1];
  Piece m_close;
};

// The point objects are independent of each other but for the comma before all but the first,
// so a long array is formatted in chunks on several threads; the text is the same as point
// after point.
void PointArray(JsonWriter& json, const PointTable& points, BufferedOutput& output) {
  json.Open('[');
  const PointLayout layout(json);
  FormatInChunks(
      points.size(),
      [&](std::size_t first, std::size_t last, BufferedOutput& piece) {
        for (std::size_t i = first; i < last; ++i) layout.Put(piece, points, i, i > 0);
      },
      output);
  if (!points.empty()) json.NoteValuesWritten();
  json.Close(']');
}

}  // namespace

void WriteReportJson(const CalibrationReport& report, std::ostream& out) {
  BufferedOutput output(out);
  JsonWriter json(output);
  json.Open('{');
  json.Field("model").String(ModelName(report.model));
  json.Field("constants").NumberArray(report.constants);
  json.Field("fitted").Boolean(report.fitted);
  json.Field("points");
  PointArray(json, report.points, output);
  json.Field("stdDev").Number(report.stdDev);
  json.Field("stdDevPpm").Number(report.stdDevPpm);
  json.Field("stdDevPpmUnbiased").Number(report.stdDevPpmUnbiased);
  json.Field("degreesOfFreedomUsed").Unsigned(report.degreesOfFreedomUsed);
  json.Field("chain").StringArray(report.chain);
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
