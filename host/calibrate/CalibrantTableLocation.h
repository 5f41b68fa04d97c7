// Where `--calibrants` points: a named table installed with the program, or a user's file.
//
//   CalibrantTableLocation table = LocateCalibrantTable("esi-tuning-mix");
//   // table.path: <prefix>/share/tavix/calibrants/esi-tuning-mix.csv
//   LocateCalibrantTable("mix.csv").path == "mix.csv"  // an existing file
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Tavix::Host {

struct CalibrantTableLocation {
  std::string path;         // the file to read
  std::string displayName;  // how the report names it: the value as given
};

/// The folder of the named tables: <program folder>/<TAVIX_RELATIVE_CALIBRANT_DIR>, which is
/// ../share/tavix/calibrants both in an installation and in a build tree (the build copies the
/// tables there).
std::filesystem::path NamedCalibrantFolder();

/// The rule: "-" (standard input), a value that holds a '/' or a '\', or one that names an existing
/// file (anything but a folder), is a path and is used as it stands; any other value is the name
/// of a table, read from NamedCalibrantFolder()/<value>.csv ("NAME.csv" names the table NAME too),
/// so that an installed table wins over a folder of its name in the current folder. A folder
/// that is no installed table's name is a path again (reading it fails, saying so). Throws
/// DataError for a name that is no installed table, listing the installed ones.
CalibrantTableLocation LocateCalibrantTable(const std::string& value);

/// The names of the installed tables, sorted.
std::vector<std::string> NamedCalibrantTables();

}  // namespace Tavix::Host
