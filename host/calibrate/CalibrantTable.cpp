// The calibrant table: names and reference m/z of a calibration mix.
#include "host/calibrate/CalibrantTable.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/io/CsvTable.h"
#include "host/io/InputFile.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// Which header the table has: the index of its form in the list of accepted headers.
enum CalibrantForm : std::size_t {
  kNameAndMz = 0,
  kMzOnly = 1,
  kNameMzAndCharge = 2,
  kMzAndCharge = 3
};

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

/// The name and m/z of a row whose header has the name (or not) first.
Calibrant ReadCalibrantFields(const CsvTableReader& table, const CsvFields& fields, bool named) {
  table.ExpectColumns(fields, "a name cannot hold a comma");
  const std::string_view name = named ? fields.field[0] : std::string_view();
  const std::string_view mzText = named ? fields.field[1] : fields.field[0];
  if (named && name.empty()) table.Fail("the calibrant name is missing");
  if (HoldsControlCharacter(name)) {
    table.Fail("the calibrant name " + QuoteForMessage(name) + " holds a control character");
  }
  const double mz = table.Number(mzText, "m/z");
  if (!(mz > 0.0)) table.Fail("the m/z " + QuoteForMessage(mzText) + " is not positive");
  return Calibrant{std::string(name), mz, table.LineNumber()};
}

}  // namespace

std::vector<Calibrant> ReadCalibrants(ByteSource& source, const std::string& sourceName) {
  return ReadCsvRows<Calibrant>(
      source, sourceName, {{"name", "mz"}, {"mz"}}, "calibrants", CsvColumns::kText,
      [](const CsvTableReader& table, const CsvFields& fields, std::size_t form) {
        return ReadCalibrantFields(table, fields, form == kNameAndMz);
      });
}

std::vector<ChargedCalibrant> ReadChargedCalibrants(ByteSource& source,
                                                    const std::string& sourceName) {
  return ReadCsvRows<ChargedCalibrant>(
      source, sourceName, {{"name", "mz"}, {"mz"}, {"name", "mz", "charge"}, {"mz", "charge"}},
      "calibrants", CsvColumns::kText,
      [](const CsvTableReader& table, const CsvFields& fields, std::size_t form) {
        const bool named = form == kNameAndMz || form == kNameMzAndCharge;
        const bool charged = form == kNameMzAndCharge || form == kMzAndCharge;
        ChargedCalibrant row{ReadCalibrantFields(table, fields, named), 1};
        if (charged) {
          const std::string_view text = fields.field[named ? 2 : 1];
          const double charge = table.Number(text, "charge");
          if (charge != std::floor(charge) || charge == 0.0 || std::fabs(charge) > kMaxCharge) {
            table.Fail("the charge " + QuoteForMessage(text) + " is not a whole number from 1 to " +
                       std::to_string(kMaxCharge) + " (or -1 to -" + std::to_string(kMaxCharge) +
                       ")");
          }
          row.charge = static_cast<int>(charge);
        }
        return row;
      });
}

std::vector<ChargedCalibrant> ReadChargedCalibrantTable(const std::string& path) {
  InputFile file(path);
  return ReadChargedCalibrants(file, file.Name());
}

std::vector<Calibrant> ReadCalibrantTable(const std::string& path) {
  InputFile file(path);
  return ReadCalibrants(file, file.Name());
}

}  // namespace Tavix::Host
