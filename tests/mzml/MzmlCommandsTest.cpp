// `tavix-calib apply` and `calibrate` on mzML, run in-process: on files other software wrote
// (tests/data/openms), on the bundled sample run, and on damaged and refused input; where the
// machine has them, the schema (xmllint) and a peer's reader (FileInfo) judge the output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "MzmlChecks.h"
#include "MzmlSamples.h"
#include "host/HostMain.h"
#include "host/HostTestSupport.h"
#include "host/io/ByteSource.h"
#include "host/io/mzml/MzmlReader.h"
#include "support/ModulePaths.h"

namespace Tavix::Host::Testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Runs the host's commands in-process and judges them by exit code, by the two output streams and
// by the files they leave. RunTavix turns an argument list into a HostRun, ReadRecords parses
// input and output alike so that they can be compared record by record, and Corrected works out
// the expected m/z apart from the code under test. Results are set against the input, against the
// same sample as CSV, or against an expected message. Exit code 0 stands for success, 1 for input
// that cannot be used and 2 for refused arguments.
struct HostRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Takes the arguments by value because it completes them: the program name goes in front as
// argv[0], the folder of the utilities module at the end.
HostRun RunTavix(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tavix-calib");
  arguments.push_back("--module-dir");
  arguments.push_back(fs::path(Tavix::Testing::kUtilitiesModulePath).parent_path().string());
  // These pointers lead into the strings of arguments, so they are gathered after the last
  // insertion; a later push_back could leave them dangling.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunHost(static_cast<int>(argv.size()), argv.data(), out, err);
  return HostRun{code, out.str(), err.str()};
}

std::vector<MzmlRecord> ReadRecords(const std::string& text) {
  TextByteSource source(text);
  MzmlReader reader(source, "test.mzML");
  std::vector<MzmlRecord> records;
  MzmlRecord record;
  while (reader.Next(record)) records.push_back(record);
  return records;
}

// The HPC polynomial of the tests: p = 2 - 1e-3·m + 1e-7·m² ppm, a few ppm over the m/z range.
constexpr double kA0 = 2.0;
constexpr double kA1 = -1e-3;
constexpr double kA2 = 1e-7;
// The same coefficients as the text --hpc takes, constant term first. They must change together
// with kA0, kA1 and kA2, or Corrected no longer predicts the output.
const char* const kHpc = "2,-0.001,1e-7";
constexpr double kPerMillion = 1e-6;

// Evaluates p by Horner's scheme and divides by 1 + p·1e-6. At m/z 1000, p = 2 + 1000·(-1e-3 +
// 1e-4) = 1.1 ppm, so the result is about 999.9989.
double Corrected(double mz) { return mz / (1.0 + kPerMillion * (kA0 + mz * (kA1 + mz * kA2))); }

#ifndef _WIN32
// The judges of an output: the schema (xmllint) and a peer's reader (FileInfo), programs of
// this build machine (a Windows build's tests have none).

/// Where the machine has `program` on its PATH: its path, else empty.
std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::stringstream folders(path);
  std::string folder;
  // Folders are tried in PATH order and the first match wins. An empty entry leaves the bare
  // program name, which is looked up in the current directory.
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / program;
    // With an error_code, a folder that cannot be read counts as no match; the overload without it
    // would throw and end the test.
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return "";
}

/// The mzML 1.1 schema of Debian's openms-common, for a plain or an indexed document.
std::string SchemaFor(bool indexed) {
  const fs::path schema =
      fs::path("/usr/share/openms/SCHEMAS") / (indexed ? "mzML_idx_1_10.xsd" : "mzML_1_10.xsd");
  std::error_code error;
  return fs::is_regular_file(schema, error) ? schema.string() : "";
}

// xmllint exits with 0 only when the document is well-formed and meets the schema; --noout keeps
// it from printing the document back.
bool Validates(const std::string& xmllint, const std::string& schema, const std::string& file) {
  return RunProgram(xmllint, {"--noout", "--schema", schema, file}).exitCode == 0;
}
#endif

// What is known beforehand about one input. Spectra plus chromatograms is the number of records to
// read back, 139 + 1 = 140 for Ecoli_MS2_small.mzML.
struct PeerFile {
  const char* name;
  bool indexed;
  std::size_t spectra;
  std::size_t chromatograms;
  std::size_t precursorValues;  // isolation targets and selected-ion m/z
};
// Two files are plain and hold spectra; the indexed one holds chromatograms alone, so its run must
// correct nothing and still leave an index of 106 entries.
const PeerFile kPeerFiles[] = {
    {"LCMS-centroided.mzML", false, 112, 0, 0},
    {"Spyogenes.chrom.mzML", true, 0, 106, 0},
    {"Ecoli_MS2_small.mzML", false, 139, 1, 278},
};

TEST(MzmlCommandsTest, ApplyMzHpcOnFilesOfOtherSoftwareCorrectsEveryMzAndKeepsTheRest) {
  ScopedTempDir dir;
#ifndef _WIN32
  const std::string xmllint = FindProgram("xmllint");
  const std::string fileInfo = FindProgram("FileInfo");
#endif
  for (const PeerFile& file : kPeerFiles) {
    SCOPED_TRACE(file.name);
    const std::string input = (fs::path(TAVIX_OPENMS_DATA_DIR) / file.name).string();
    const std::string output = (dir.Path() / file.name).string();
    const HostRun run =
        RunTavix({"apply", "--peaks", input, "--out", output, "--model", "mz", "--hpc", kHpc});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Calibrated " + std::to_string(file.spectra) + " spectra of "));
    EXPECT_THAT(run.out,
                HasSubstr(std::to_string(file.precursorValues) + " precursor m/z; 0 refused"));

    const std::string before = ReadWholeFile(input);
    const std::string after = ReadWholeFile(output);
    const std::vector<MzmlRecord> old = ReadRecords(before);
    const std::vector<MzmlRecord> now = ReadRecords(after);
    ASSERT_EQ(now.size(), file.spectra + file.chromatograms);
    ASSERT_EQ(old.size(), now.size());
    // Counts the precursor values compared below. The check against the table after the loop
    // catches a reader that returns no precursors, for which the inner loops would pass without
    // comparing anything.
    std::size_t precursorValues = 0;
    for (std::size_t r = 0; r < now.size(); ++r) {
      EXPECT_EQ(now[r].id, old[r].id);
      EXPECT_EQ(now[r].msLevel, old[r].msLevel);
      EXPECT_EQ(now[r].retentionTimeSeconds, old[r].retentionTimeSeconds);
      ASSERT_EQ(now[r].arrays.size(), old[r].arrays.size()) << now[r].id;
      // Correction is due to the m/z arrays of spectra alone, so a chromatogram's arrays must come
      // back equal whatever their kind.
      const bool spectrum = now[r].kind == MzmlRecordKind::kSpectrum;
      for (std::size_t a = 0; a < now[r].arrays.size(); ++a) {
        const MzmlBinaryArray& got = now[r].arrays[a];
        const MzmlBinaryArray& was = old[r].arrays[a];
        EXPECT_EQ(got.precision, was.precision);
        EXPECT_EQ(got.compression, was.compression);
        if (!spectrum || got.kind != MzmlArrayKind::kMz) {
          EXPECT_EQ(got.values, was.values) << now[r].id << " " << got.name;
          continue;
        }
        ASSERT_EQ(got.values.size(), was.values.size());
        for (std::size_t i = 0; i < got.values.size(); ++i) {
          const double expected = Corrected(was.values[i]);
          // A 32-bit array stores the corrected value rounded to float. That can shift it by up to
          // 2^-24 of itself, far beyond the 2^-52 allowed below, so the expectation is rounded the
          // same way.
          const double stored = got.precision == MzmlPrecision::kFloat32
                                    ? static_cast<double>(static_cast<float>(expected))
                                    : expected;
          // One ulp for the order of the HPC's operations against this test's.
          EXPECT_NEAR(got.values[i], stored, std::fabs(stored) * 0x1p-52) << now[r].id << " " << i;
        }
      }
      ASSERT_EQ(now[r].precursors.size(), old[r].precursors.size());
      for (std::size_t p = 0; p < now[r].precursors.size(); ++p) {
        const MzmlPrecursor& got = now[r].precursors[p];
        const MzmlPrecursor& was = old[r].precursors[p];
        ASSERT_EQ(got.isolationTarget.has_value(), was.isolationTarget.has_value());
        if (got.isolationTarget) {
          EXPECT_NEAR(got.isolationTarget->value, Corrected(was.isolationTarget->value),
                      was.isolationTarget->value * 0x1p-52);
          ++precursorValues;
        }
        ASSERT_EQ(got.selectedIonMz.size(), was.selectedIonMz.size());
        for (std::size_t i = 0; i < got.selectedIonMz.size(); ++i) {
          EXPECT_NEAR(got.selectedIonMz[i].value, Corrected(was.selectedIonMz[i].value),
                      was.selectedIonMz[i].value * 0x1p-52);
          ++precursorValues;
        }
      }
    }
    EXPECT_EQ(precursorValues, file.precursorValues);
    // Everything else is the input's text, in its order.
    EXPECT_EQ(WithoutCalibratedParts(after), WithoutCalibratedParts(before));
    EXPECT_THAT(after, HasSubstr("name=\"m/z calibration\""));
    EXPECT_THAT(after, HasSubstr("value=\"2,-0.001,1e-07 (m becomes"));
    // The output keeps the framing of its input: an index where there was one, none where there
    // was not.
    EXPECT_EQ(after.find("<indexList") != std::string::npos, file.indexed);
    if (file.indexed) {
      EXPECT_EQ(CheckIndex(after), file.spectra + file.chromatograms);
    }
#ifndef _WIN32
    const std::string schema = SchemaFor(file.indexed);
    // The output is held to the schema only if the input already meets it, so a defect the input
    // brought along is not charged to the command.
    if (!xmllint.empty() && !schema.empty() && Validates(xmllint, schema, input)) {
      EXPECT_TRUE(Validates(xmllint, schema, output)) << "the input validates, the output does not";
    }
    if (!fileInfo.empty()) {
      const ProgramResult info = RunProgram(fileInfo, {"-in", output});
      EXPECT_EQ(info.exitCode, 0) << info.err;
      if (file.spectra != 0) {
        EXPECT_THAT(info.out, HasSubstr("Number of spectra: " + std::to_string(file.spectra)));
      }
    }
#endif
  }
}

std::string SamplePath(const char* name) { return (fs::path(TAVIX_EXAMPLES_DIR) / name).string(); }

// Both formats start the fit from these same numbers, so a difference in the results points to how
// the peaks were read.
const std::vector<std::string> kStartingConstants = {"--model", "tof2", "--constants",
                                                     "100,1500.3,0.02,0.0001,-2e-7"};

TEST(MzmlCommandsTest, CalibrateFromTheSampleRunGivesTheBitsOfItsPeaksAsCsv) {
  std::vector<std::string> fromMzml = {
      "calibrate",    "--peaks",        SamplePath("esi-tuning-mix-peaks.mzML"),
      "--calibrants", "esi-tuning-mix", "--json"};
  std::vector<std::string> fromCsv = {
      "calibrate",    "--peaks",        SamplePath("esi-tuning-mix-peaks.csv"),
      "--calibrants", "esi-tuning-mix", "--json"};
  fromMzml.insert(fromMzml.end(), kStartingConstants.begin(), kStartingConstants.end());
  fromCsv.insert(fromCsv.end(), kStartingConstants.begin(), kStartingConstants.end());
  const HostRun mzml = RunTavix(fromMzml);
  const HostRun csv = RunTavix(fromCsv);
  ASSERT_EQ(mzml.code, 0) << mzml.err;
  ASSERT_EQ(csv.code, 0) << csv.err;
  // The parsed numbers are compared without tolerance: the same peaks from either format must lead
  // the fit to identical doubles.
  const nlohmann::json a = nlohmann::json::parse(mzml.out);
  const nlohmann::json b = nlohmann::json::parse(csv.out);
  EXPECT_EQ(a["constants"], b["constants"]);
  EXPECT_EQ(a["after"], b["after"]);
  EXPECT_EQ(a["leaveOneOutPpm"], b["leaveOneOutPpm"]);
  EXPECT_EQ(a["peakCount"], 16);
  for (std::size_t i = 0; i < a["table"].size(); ++i) {
    EXPECT_EQ(a["table"][i]["raw"], b["table"][i]["raw"]);
    EXPECT_EQ(a["table"][i]["status"], b["table"][i]["status"]);
  }
}

TEST(MzmlCommandsTest, SpectrumOnACsvPeaksFileIsAUsageError) {
  std::vector<std::string> onCsv = {"calibrate",
                                    "--peaks",
                                    SamplePath("esi-tuning-mix-peaks.csv"),
                                    "--calibrants",
                                    "esi-tuning-mix",
                                    "--spectrum",
                                    "0"};
  onCsv.insert(onCsv.end(), kStartingConstants.begin(), kStartingConstants.end());
  const HostRun csv = RunTavix(onCsv);
  // Code 2 marks a usage error. A CSV file has no spectra to pick from, so the option is refused
  // by name instead of being ignored.
  EXPECT_EQ(csv.code, 2);
  EXPECT_THAT(csv.err, HasSubstr("--spectrum: "));
  EXPECT_THAT(csv.err, HasSubstr("is no mzML file"));
}

const char* const kFittedConstants =
    "99.94980399556434,1500.0109872553362,0.019247991813059855,0.00011988929731044158,"
    "-3.818792785346815e-07";

TEST(MzmlCommandsTest, ApplyTofAddsAnMzArrayOfTheMassesTheCsvApplyGives) {
  ScopedTempDir dir;
  const std::string mzmlOut = (dir.Path() / "calibrated.mzML").string();
  const std::string csvOut = (dir.Path() / "calibrated.csv").string();
  const HostRun mzml =
      RunTavix({"apply", "--peaks", SamplePath("esi-tuning-mix-peaks.mzML"), "--out", mzmlOut,
                "--model", "tof2", "--constants", kFittedConstants});
  ASSERT_EQ(mzml.code, 0) << mzml.err;
  const HostRun csv = RunTavix({"apply", "--peaks", SamplePath("esi-tuning-mix-peaks.csv"), "--out",
                                csvOut, "--model", "tof2", "--constants", kFittedConstants});
  ASSERT_EQ(csv.code, 0) << csv.err;
  const std::string written = ReadWholeFile(mzmlOut);
  const std::vector<MzmlRecord> records = ReadRecords(written);
  ASSERT_EQ(records.size(), 2u);  // the spectrum and the chromatogram
  // The computed m/z array stands first, and the flight times it came from are kept behind it.
  ASSERT_EQ(records[0].arrays.size(), 3u);
  EXPECT_EQ(records[0].arrays[0].kind, MzmlArrayKind::kMz);
  EXPECT_EQ(records[0].arrays[1].kind, MzmlArrayKind::kFlightTime);
  std::istringstream rows(ReadWholeFile(csvOut));
  std::string row;
  std::getline(rows, row);  // raw,mz
  for (std::size_t i = 0; std::getline(rows, row); ++i) {
    // Row i of the CSV belongs to value i of the array. Rounding to 8 decimals can move a mass by
    // half a unit of the last one, hence the 0.5e-8 below.
    const double mz = std::stod(row.substr(row.find(',') + 1));
    ASSERT_LT(i, records[0].arrays[0].values.size());
    EXPECT_NEAR(records[0].arrays[0].values[i], mz, 0.5e-8) << i;  // the CSV's 8 decimals
  }
  EXPECT_EQ(CheckIndex(written), 2u);
}

TEST(MzmlCommandsTest, ARefusedValueIsWrittenAsNaNCountedAndNamed) {
  const std::string text =
      MakeMzml({SampleRecord{"scan=7", {MzArray({100.0, 0.0, 300.0}), IntensityArray({1, 2, 3})}}},
               {}, false);
  ScopedTempDir dir;
  const std::string input = dir.Write("in.mzML", text);
  const std::string output = (dir.Path() / "out.mzML").string();
  const HostRun run =
      RunTavix({"apply", "--peaks", input, "--out", output, "--model", "mz", "--hpc", kHpc});
  // A refused value does not fail the run: the code stays 0, the count goes to standard output and
  // the value's place to standard error.
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("1 refused by the chain, written as NaN"));
  // Values are counted from 1 and spectra from 0, so the second array element is 'value 2' in
  // 'index 0'; the number in brackets is the value itself.
  EXPECT_THAT(run.err, HasSubstr("spectrum 'scan=7' (index 0): m/z array value 2 (0): "));
  const std::vector<MzmlRecord> records = ReadRecords(ReadWholeFile(output));
  ASSERT_EQ(records.size(), 1u);
  const std::vector<double>& mz = records[0].FindArray(MzmlArrayKind::kMz)->values;
  EXPECT_EQ(mz[0], Corrected(100.0));
  // The NaN keeps the refused value's place, so m/z and intensities stay aligned. It compares
  // unequal to itself, hence isnan.
  EXPECT_TRUE(std::isnan(mz[1]));
  EXPECT_EQ(mz[2], Corrected(300.0));
}

TEST(MzmlCommandsTest, ADamagedRunFailsWithOneLineAndWritesNothing) {
  std::string text = MakeMzml({SampleRecord{"scan=1", {MzArray({100.0, 200.0})}},
                               SampleRecord{"scan=2", {MzArray({100.0, 200.0})}}},
                              {}, true);
  // rfind picks the last <binary>, the one in scan=2, and 8 skips the tag. Four characters replace
  // four, so the text keeps its length and the index its offsets. As scan=1 is intact, the run
  // fails when it is already under way.
  text.replace(text.rfind("<binary>") + 8, 4, "!!!!");
  ScopedTempDir dir;
  const std::string input = dir.Write("bad.mzML", text);
  const std::string output = (dir.Path() / "out.mzML").string();
  const HostRun run =
      RunTavix({"apply", "--peaks", input, "--out", output, "--model", "mz", "--hpc", kHpc});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(
      run.err,
      HasSubstr("bad.mzML: spectrum 'scan=2' (index 1): the m/z array is not valid base64"));
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  // Just the input is left: no out.mzML and no partial file under another name.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bad.mzML"});
}

TEST(MzmlCommandsTest, ReportTakesNoMzmlAndSaysSo) {
  const HostRun run = RunTavix(
      {"report", "--points", SamplePath("esi-tuning-mix-peaks.mzML"), "--model", "tof2", "--fit"});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("esi-tuning-mix-peaks.mzML: is mzML; report reads calibration "
                                 "points from CSV only"));
}

TEST(MzmlCommandsTest, ModelMzTakesNoConstantsAndFitsNothing) {
  // The test creates none of the files it names, and the code is still 2: the arguments are
  // refused before a missing file could matter.
  const HostRun constants = RunTavix(
      {"apply", "--peaks", "a.mzML", "--out", "b.mzML", "--model", "mz", "--constants", "1,2,3"});
  EXPECT_EQ(constants.code, 2);
  EXPECT_THAT(constants.err, HasSubstr("--constants: --model mz has no constants"));
  const HostRun fit = RunTavix({"report", "--points", "p.csv", "--model", "mz", "--fit"});
  EXPECT_EQ(fit.code, 2);
  EXPECT_THAT(fit.err, HasSubstr("--model mz has no constants: --fit fits"));
  const HostRun calibrate = RunTavix({"calibrate", "--peaks", "p.csv", "--calibrants", "m.csv",
                                      "--model", "mz", "--constants", "1"});
  EXPECT_EQ(calibrate.code, 2);
  EXPECT_THAT(calibrate.err, HasSubstr("--model mz has no constants: calibrate fits"));
}

}  // namespace
}  // namespace Tavix::Host::Testing
