// The calibrant table: names and reference m/z of a calibration mix.
#include "host/calibrate/CalibrantTable.h"

#include <algorithm>

#include "host/io/CsvTable.h"
#include "host/io/InputFile.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// Which header the table has.
enum CalibrantForm : std::size_t { kNameAndMz = 0, kMzOnly = 1 };

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

/// Names are printed in reports and tables: a control character (a tab, an escape sequence)
/// would break their layout or the terminal showing them.
bool HoldsControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < kFirstPrintable || byte == kDelete;
  });
}

}  // namespace

std::vector<Calibrant> ReadCalibrants(ByteSource& source, const std::string& sourceName) {
  return ReadCsvRows<Calibrant>(
      source, sourceName, {{"name", "mz"}, {"mz"}}, "calibrants", CsvColumns::kText,
      [](const CsvTableReader& table, const CsvFields& fields, std::size_t form) {
        table.ExpectColumns(fields, "a name cannot hold a comma");
        const std::string_view name = form == kNameAndMz ? fields.field[0] : std::string_view();
        const std::string_view mzText = form == kNameAndMz ? fields.field[1] : fields.field[0];
        if (form == kNameAndMz && name.empty()) table.Fail("the calibrant name is missing");
        if (HoldsControlCharacter(name)) {
          table.Fail("the calibrant name " + QuoteForMessage(name) + " holds a control character");
        }
        const double mz = table.Number(mzText, "m/z");
        if (!(mz > 0.0)) table.Fail("the m/z " + QuoteForMessage(mzText) + " is not positive");
        return Calibrant{std::string(name), mz, table.LineNumber()};
      });
}

std::vector<Calibrant> ReadCalibrantTable(const std::string& path) {
  InputFile file(path);
  return ReadCalibrants(file, file.Name());
}

}  // namespace Tavix::Host
