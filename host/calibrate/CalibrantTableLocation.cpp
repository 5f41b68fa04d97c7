// Where `--calibrants` points: a named table installed with the program, or a user's file.
#include "host/calibrate/CalibrantTableLocation.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "host/io/InputFile.h"
#include "host/platform/ExecutableFile.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

#ifndef TAVIX_RELATIVE_CALIBRANT_DIR
#error \
    "the build defines TAVIX_RELATIVE_CALIBRANT_DIR, the calibrant folder relative to the program"
#endif

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTableExtension = ".csv";

// Looks at the text alone, not at the disk, so "./mix" counts as a path even when no such file
// exists.
bool LooksLikePath(const std::string& value) {
  return value == kStandardInputPath || value.find('/') != std::string::npos ||
         value.find('\\') != std::string::npos;
}

}  // namespace

fs::path NamedCalibrantFolder() {
  const std::optional<std::string> program = Platform::ExecutableFile();
  // If the program's own path is unknown, the folder stays empty and the result is relative to the
  // current directory.
  const fs::path folder = program ? fs::u8path(*program).parent_path() : fs::path();
  return (folder / TAVIX_RELATIVE_CALIBRANT_DIR).lexically_normal();
}

std::vector<std::string> NamedCalibrantTables() {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(NamedCalibrantFolder(), error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() == kTableExtension)
      names.push_back(entry->path().stem().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

CalibrantTableLocation LocateCalibrantTable(const std::string& value) {
  std::error_code error;
  // A file the user names wins over an installed table; a folder does not (a folder named as
  // the table, such as a project's, is no calibrant table).
  const fs::file_status status = fs::status(fs::u8path(value), error);
  const bool exists = fs::exists(status);
  if (LooksLikePath(value) || (exists && !fs::is_directory(status))) {
    return {value, InputName(value)};
  }
  // "NAME" and "NAME.csv" name the same installed table.
  const bool hasExtension = value.size() > std::strlen(kTableExtension) &&
                            value.compare(value.size() - std::strlen(kTableExtension),
                                          std::string::npos, kTableExtension) == 0;
  const fs::path path =
      NamedCalibrantFolder() / fs::u8path(hasExtension ? value : value + kTableExtension);
  if (fs::exists(path, error)) return {path.u8string(), value};
  if (exists) return {value, InputName(value)};  // a folder: reading it says so
  std::string installed;
  for (const std::string& name : NamedCalibrantTables()) {
    installed += (installed.empty() ? "" : ", ") + name;
  }
  throw DataError(QuoteForMessage(value) +
                  ": no such file, and no installed calibrant table of that name (installed "
                  "tables: " +
                  (installed.empty() ? std::string("none") : installed) + ")");
}

}  // namespace Tavix::Host
