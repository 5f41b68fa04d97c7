// The calibrant table: the reference m/z of the ions of a calibration mix, CSV with the header
// "name,mz" or "mz", one calibrant per line.
//
//   name,mz
//   betaine,118.08625505
//   fluoroalkoxy phosphazine 1,622.028960711
//
//   std::vector<Calibrant> mix = ReadCalibrantTable("mix.csv");  // throws DataError
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// One calibrant ion.
struct Calibrant {
  std::string name;      // trimmed, never empty in a "name,mz" table; empty when the header is "mz"
  double referenceMass;  // m/z in Da, finite and positive (the file's column "mz")
  std::size_t line;      // line of the file it came from, counting from 1
};

/// Reads the calibrants from `source` with the rules and messages of the points file
/// (ReadPoints): the header "name,mz" or "mz", then exactly the header's fields on each line with
/// content. A name may hold spaces inside it, but no comma (the field separator), no '#' (a
/// comment) and no control character. `sourceName` names the file in messages. A header with no
/// calibrants gives an empty result.
std::vector<Calibrant> ReadCalibrants(ByteSource& source, const std::string& sourceName);

/// ReadCalibrants of the file at `path`, or of standard input for "-".
std::vector<Calibrant> ReadCalibrantTable(const std::string& path);

/// A calibrant with the charge of its ion, which sets the spacing of its isotope peaks.
struct ChargedCalibrant {
  Calibrant calibrant;
  int charge;  // nonzero, |charge| <= kMaxCharge; 1 where the table has no charge column
};

/// Largest |charge| a table may give: far beyond the ions used as calibrants or lock masses,
/// whose isotope peaks must stay resolvable (1.00336/z Da apart).
inline constexpr int kMaxCharge = 100;

/// ReadCalibrants, with two more headers that add a charge column: "name,mz,charge" and
/// "mz,charge". A charge is a whole nonzero number (negative for negative ions).
std::vector<ChargedCalibrant> ReadChargedCalibrants(ByteSource& source,
                                                    const std::string& sourceName);

/// ReadChargedCalibrants of the file at `path`, or of standard input for "-".
std::vector<ChargedCalibrant> ReadChargedCalibrantTable(const std::string& path);

}  // namespace Tavix::Host
