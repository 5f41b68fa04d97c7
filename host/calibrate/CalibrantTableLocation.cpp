// Where `--calibrants` points: a named table installed with the program, or a user's file.
#include "host/calibrate/CalibrantTableLocation.h"

#include <algorithm>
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

bool LooksLikePath(const std::string& value) {
  return value == kStandardInputPath || value.find('/') != std::string::npos ||
         value.find('\\') != std::string::npos;
}

}  // namespace

fs::path NamedCalibrantFolder() {
  const std::optional<std::string> program = Platform::ExecutableFile();
  const fs::path folder = program ? fs::u8path(*program).parent_path() : fs::path();
  return (folder / TAVIX_RELATIVE_CALIBRANT_DIR).lexically_normal();
}

std::vector<std::string> NamedCalibrantTables() {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(NamedCalibrantFolder(), error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() == kTableExtension)
      names.push_back(entry->path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

CalibrantTableLocation LocateCalibrantTable(const std::string& value) {
  std::error_code error;
  if (LooksLikePath(value) || fs::exists(value, error)) return {value, InputName(value)};
  const fs::path path = NamedCalibrantFolder() / (value + kTableExtension);
  if (fs::exists(path, error)) return {path.string(), value};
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
