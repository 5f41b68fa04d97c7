// `tavix-calib calibrate`: from observed peaks and a calibrant table to a robust calibration,
// with every calibrant's error before and after and the figures of the module's components.
//
//   CalibrateRequest request;  // paths, model, starting constants, options
//   CalibrateResult result =
//       RunCalibrate(request, ReadCalibratePeaks(request.peaksPath, std::nullopt, nullptr),
//                    ReadCalibrantTable(path), "MIX.csv", components);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/calibrate/CalibrantTable.h"
#include "host/calibrate/CalibratePeaks.h"
#include "host/calibrate/FittedChain.h"
#include "host/calibrate/IterativeMatching.h"
#include "host/calibrate/PeaksFile.h"
#include "host/calibrate/RobustSpread.h"
#include "host/components/ComponentModules.h"
#include "host/fit/TimeLaw.h"

namespace Tavix::Host {

/// The options of `tavix-calib calibrate`.
struct CalibrateRequest {
  std::string peaksPath;
  std::string calibrants;  // a named table or a path (ResolveCalibrantTable)
  TimeLawModel model = TimeLawModel::kTOF2;
  std::vector<double> constants;             // the starting constants, ConstantCount(model) values
  std::optional<std::string> constantsFile;  // --constants @FILE
  double matchPpm = kDefaultMatchWindowPpm;
  bool rejectOutliers = true;
  bool json = false;
  std::optional<std::string> plotPath;
  std::optional<std::string> constantsOutPath;
  std::optional<std::string> moduleDirectory;
  MzmlPeakSelection mzml;  // which spectrum of an mzML peaks file, and where its flight times are
};

/// What became of one calibrant.
struct CalibrantResult {
  enum class Status { kUsed, kExcluded, kUnmatched };
  std::string name;
  double referenceMass = 0.0;
  std::size_t line = 0;  // of the calibrant table
  Status status = Status::kUnmatched;
  std::string reason;  // why excluded or unmatched; empty when used
  // The matched peak; NaN and 0 when unmatched.
  double raw = 0.0;
  std::size_t peakLine = 0;
  std::size_t peaksInWindow = 0;  // more than one: ambiguous
  double massBefore = 0.0;        // under the starting constants
  double errorBeforePpm = 0.0;
  double massAfter = 0.0;  // under the fitted constants
  double errorAfterPpm = 0.0;
  bool Ambiguous() const { return peaksInWindow > 1; }
};

/// The figures over the calibrants used, under one set of constants.
struct CalibrationFigures {
  double stdDev = 0.0;             // Da
  double stdDevPpm = 0.0;          // ppm
  double stdDevPpmUnbiased = 0.0;  // ppm, -1 when it cannot be formed
  std::uint32_t degreesOfFreedomUsed = 0;
  RobustSpread spread;  // of the ppm errors; report ScaledMad()
};

struct CalibrateResult {
  std::string peaksSource;
  std::size_t peakCount = 0;
  std::string calibrantsSource;
  TimeLawModel model = TimeLawModel::kTOF2;
  std::vector<double> startingConstants;
  std::vector<double> fittedConstants;  // as read back from the chain
  bool rejectOutliers = true;
  double startWindowPpm = 0.0;
  OffsetVote vote;
  std::vector<double> windowsPpm;  // half-width of each round's window
  bool converged = false;
  std::vector<CalibrantResult> calibrants;  // in table order
  std::size_t usedCount = 0;
  std::size_t excludedCount = 0;
  std::size_t unmatchedCount = 0;
  std::size_t ambiguousCount = 0;
  CalibrationFigures before;    // starting constants, degrees of freedom 0
  CalibrationFigures after;     // fitted constants, degrees of freedom = the constants fitted
  double leaveOneOutPpm = 0.0;  // NaN when fewer than k + 2 calibrants are used
  std::vector<std::string> chain;
};

/// Matches, fits (MatchAndFit), and measures: the module's ppm errors, masses and three
/// figures of the used calibrants under the starting and under the fitted constants, and the
/// leave-one-out error. Throws DataError (naming the file) for no peaks, no calibrants, too few
/// matches for a fit, and a failed fit or conversion. Peaks sorted while they were read (any
/// ranges) spare the sort, and a first vote made while they were read spares the vote; the
/// result is the same. That vote must be the one a CalibrateReadAhead of this request and these
/// calibrants made.
CalibrateResult RunCalibrate(const CalibrateRequest& request, CollectedPeaks peaks,
                             const std::vector<Calibrant>& calibrants,
                             const std::string& calibrantsSource,
                             const CalibrationComponents& components);

/// The work of a calibrate run that is done while its peaks are read (ReadCalibratePeaks), under
/// the starting constants: which peaks the first sort keeps, and round 1's offset vote. It needs
/// the calibrant table and the components, not the peaks. RunCalibrate gives the same result with
/// it as without.
class CalibrateReadAhead {
 public:
  /// Prepares nothing (NearRanges() is empty, RunConsumer() null) when the chain or a conversion
  /// fails: RunCalibrate meets the same fault where it reports it.
  CalibrateReadAhead(const CalibrateRequest& request, const std::vector<Calibrant>& calibrants,
                     const CalibrationComponents& components);
  CalibrateReadAhead(const CalibrateReadAhead&) = delete;
  CalibrateReadAhead& operator=(const CalibrateReadAhead&) = delete;
  ~CalibrateReadAhead();

  const std::optional<std::vector<RawRange>>& NearRanges() const { return m_nearRanges; }
  /// The vote's work on the sorted runs, for ReadCalibratePeaks (which runs it on its calling
  /// thread, the one that uses the components here); null when nothing was prepared.
  SortedRunConsumer* RunConsumer() const;

 private:
  std::vector<double> m_masses;
  std::optional<FittedChain> m_calibration;
  std::optional<std::vector<RawRange>> m_nearRanges;
  std::unique_ptr<SortedRunConsumer> m_vote;
};

/// "used", "excluded", "unmatched".
const char* StatusName(CalibrantResult::Status status);

}  // namespace Tavix::Host
