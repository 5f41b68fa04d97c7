// The calibration cases of cases/: each either gives a law close to the truth or is refused with
// the quality-gate exit code and writes no constants; none is silently wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "host/HostTestSupport.h"
#include "host/ReferenceCalibration.h"
#include "host/fit/TimeLawFit.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Testing::HostRun;
using Testing::RunInProcess;
using Testing::ScopedTempDir;

const fs::path kCases = TAVIX_CALIBRATE_CASES_DIR;

/// A case passes when its law lies within this many times the best possible fit's RMS error
/// against the truth, plus kSlackPpm: the best fit knows which calibrants are good, calibrate
/// has to find out.
constexpr double kBestFactor = 2.0;
constexpr double kSlackPpm = 0.3;
/// A good calibrant's own peak lies within this many ppm of flight time of the true law's
/// (1 ppm noise on m/z is 0.5 ppm of flight time).
constexpr double kOwnPeakPpm = 5.0;
constexpr double kPpm = 1e-6;
/// Seen from the wider window, the stale-sort cases sort every peak at once.
constexpr const char* kWholeSortWindowPpm = "1200";

std::vector<std::string> Words(const fs::path& file) {
  std::ifstream in(file);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

std::vector<double> Peaks(const fs::path& folder) {
  std::ifstream in(folder / "peaks.csv");
  std::string line;
  std::getline(in, line);  // the header
  std::vector<double> raws;
  while (std::getline(in, line)) {
    if (!line.empty()) raws.push_back(std::stod(line.substr(0, line.find(','))));
  }
  std::sort(raws.begin(), raws.end());
  return raws;
}

std::string Joined(const std::vector<double>& values) {
  std::ostringstream text;
  text.precision(17);
  for (std::size_t i = 0; i < values.size(); ++i) text << (i > 0 ? "," : "") << values[i];
  return text.str();
}

/// The calibrate command line of a case: its files, its model and starting constants (from
/// truth.json, replaced by arguments.txt where it is given), and `extra`.
std::vector<std::string> Arguments(const fs::path& folder, const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {"calibrate", "--peaks", (folder / "peaks.csv").string(),
                                        "--calibrants", (folder / "calibrants.csv").string()};
  const std::vector<std::string> given = Words(folder / "arguments.txt");
  if (fs::exists(folder / "truth.json")) {
    const Json truth = Json::parse(Testing::ReadWholeFile(folder / "truth.json"));
    arguments.insert(arguments.end(), {"--model", truth["law"].get<std::string>()});
    if (std::find(given.begin(), given.end(), "--constants") == given.end()) {
      arguments.insert(
          arguments.end(),
          {"--constants", Joined(truth["starting_constants"].get<std::vector<double>>())});
    }
  }
  arguments.insert(arguments.end(), given.begin(), given.end());
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

/// RMS over the check masses of the ppm error of `constants` at the true law's flight times.
double RmsAgainstTruth(const Json& truth, const std::vector<double>& constants) {
  const std::vector<double> trueConstants = truth["true_constants"].get<std::vector<double>>();
  double sum = 0.0;
  std::size_t count = 0;
  for (const double mass : truth["check_masses"].get<std::vector<double>>()) {
    const long double calibrated =
        Testing::ReferenceMass(constants, Testing::ReferenceTime(trueConstants, mass));
    const double error = static_cast<double>((calibrated - mass) / mass) / kPpm;
    sum += error * error;
    ++count;
  }
  return std::sqrt(sum / static_cast<double>(count));
}

/// The best possible fit: least squares on the good calibrants' own peaks only.
double BestRms(const fs::path& folder, const Json& truth) {
  const std::vector<double> peaks = Peaks(folder);
  const std::vector<double> trueConstants = truth["true_constants"].get<std::vector<double>>();
  const TimeLawModel model = *ParseModelName(truth["law"].get<std::string>());
  std::vector<double> raws;
  std::vector<double> masses;
  for (const Json& calibrant : truth["calibrants"]) {
    if (calibrant["outlier_ppm"].get<double>() != 0.0 || !calibrant["has_peak"].get<bool>()) {
      continue;
    }
    const double mass = calibrant["mz"].get<double>();
    const auto time = static_cast<double>(Testing::ReferenceTime(trueConstants, mass));
    const auto near =
        std::lower_bound(peaks.begin(), peaks.end(), time * (1.0 - kOwnPeakPpm * kPpm));
    if (near == peaks.end() || *near > time * (1.0 + kOwnPeakPpm * kPpm)) continue;
    raws.push_back(*near);
    masses.push_back(mass);
  }
  return RmsAgainstTruth(truth, FitTimeLaw(model, raws, masses, "best").constants);
}

std::vector<fs::path> CaseFolders() {
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCases)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

TEST(CalibrationCasesTest, EveryCaseIsRightOrRefusedWithoutWritingConstants) {
  const std::vector<fs::path> folders = CaseFolders();
  ASSERT_FALSE(folders.empty()) << kCases;
  for (const fs::path& folder : folders) {
    if (!fs::exists(folder / "truth.json")) continue;
    const std::string name = folder.filename().string();
    ScopedTempDir dir;
    const fs::path written = dir.Path() / "constants.txt";
    const HostRun run =
        RunInProcess(Arguments(folder, {"--json", "--write-constants", written.string()}));
    if (run.code == kExitQualityGate) {
      EXPECT_FALSE(fs::exists(written)) << name << ": a refused calibration wrote its constants";
      EXPECT_NE(run.err.find("error: "), std::string::npos) << name << ": " << run.err;
      continue;
    }
    ASSERT_EQ(run.code, kExitSuccess) << name << ": " << run.err;
    const Json truth = Json::parse(Testing::ReadWholeFile(folder / "truth.json"));
    const double rms =
        RmsAgainstTruth(truth, Json::parse(run.out)["constants"].get<std::vector<double>>());
    const double best = BestRms(folder, truth);
    EXPECT_LE(rms, kBestFactor * best + kSlackPpm)
        << name << ": " << rms << " ppm from the truth, the best fit " << best << " ppm";
    EXPECT_TRUE(fs::exists(written)) << name;
  }
}

TEST(CalibrationCasesTest, TheMatchesDoNotDependOnWhichPeaksWereSortedFirst) {
  for (const fs::path& folder : CaseFolders()) {
    if (folder.filename().string().rfind("stale-sort", 0) != 0) continue;
    // Forced: these hand-made sets spread several ppm and would be refused; the matches are what
    // is compared.
    const HostRun narrow = RunInProcess(Arguments(folder, {"--json", "--force"}));
    const HostRun wide =
        RunInProcess(Arguments(folder, {"--json", "--force", "--match-ppm", kWholeSortWindowPpm}));
    ASSERT_EQ(narrow.code, kExitSuccess) << narrow.err;
    ASSERT_EQ(wide.code, kExitSuccess) << wide.err;
    const Json a = Json::parse(narrow.out)["table"];
    const Json b = Json::parse(wide.out)["table"];
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i]["status"], b[i]["status"]) << folder.filename() << " " << a[i]["name"];
      EXPECT_EQ(a[i]["peakLine"], b[i]["peakLine"]) << folder.filename() << " " << a[i]["name"];
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
