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
#include "host/calibrate/LeaveOneOut.h"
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
  /// Fit tof1 and tof2 and keep the one of the smaller interior leave-one-out error (`model` is
  /// then the model of the starting constants).
  bool autoModel = false;
  double matchPpm = kDefaultMatchWindowPpm;
  bool rejectOutliers = true;
  bool force = false;  // write the constants even when a quality gate fires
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
  CalibrationFigures before;      // starting constants, degrees of freedom 0
  CalibrationFigures after;       // fitted constants, degrees of freedom = the constants fitted
  double spreadPpm = 0.0;         // the robust fit's standard deviation of a used calibrant's error
  double trimmedSpreadPpm = 0.0;  // ... and that of its best-agreeing half (NaN: none made)
  /// The leave-one-out errors of the used calibrants (empty when fewer than k + 2 are used),
  /// and their figure: the interior calibrants' RMS, the two ends apart.
  std::vector<double> leaveOneOutErrorsPpm;  // in table order of the used calibrants
  LeaveOneOutFigure leaveOneOut{};
  double leaveOneOutPpm = 0.0;  // leaveOneOut.interiorPpm; NaN when unavailable
  /// RMS of the starting law's errors over the same interior calibrants: the honest
  /// prediction error of the start, to set beside leaveOneOutPpm.
  double interiorBeforePpm = 0.0;
  std::size_t startAgreeing = 0;       // round 1: calibrants agreeing on the correction
  double startExpectedByChance = 0.0;  // ... and how many would by chance
  std::size_t isotopeLikeUsed = 0;     // used calibrants whose peak lies 1.00336 Da above another
  /// Calibrants whose m/z repeats an earlier one's (kSameCalibrantPpm): left out of matching.
  std::vector<std::string> duplicates;  // "name (line N) repeats name (line M)"
  std::size_t duplicateCount = 0;
  /// Peaks no flight of an ion can give under the starting law (NonPhysicalPeak).
  std::size_t nonPhysicalPeakCount = 0;
  std::vector<std::size_t> nonPhysicalPeakLines;  // the first kListedNonPhysicalPeaks
  /// Why the calibration is refused (QualityGates); empty when it is not.
  std::vector<std::string> gates;
  /// With autoModel: why this model was kept.
  std::string modelChoice;
  /// The fitted constants are a correction of the starting law (an offset and a scale of its
  /// flight times, two constants fitted) rather than every constant fitted freely; fitChoice
  /// says which and why (FitFreeOrCorrected).
  bool startCorrected = false;
  std::string fitChoice;
  /// Used calibrants that alone pin the free law near their m/z and disagree with the starting
  /// law's correction, which the free constants fit significantly better: their m/z.
  std::vector<double> pinnedDisagreeingMasses;
  std::vector<std::string> chain;
};

/// Calibrants whose reference m/z lie within this many ppm of an earlier one's are duplicates:
/// no TOF tells two ions that close apart (resolving power 50,000 is 20 ppm), and counting one
/// ion twice would weigh its peak double.
inline constexpr double kSameCalibrantPpm = 1.0;
/// Non-physical peaks named by file line at most; the rest are counted.
inline constexpr std::size_t kListedNonPhysicalPeaks = 5;
/// A peak is non-physical when its flight time is not above c1 of the starting law (m/z 0 or
/// less) or above this many times the starting law's flight time of the heaviest calibrant (an
/// m/z 10,000 times heavier).
inline constexpr double kLongestFlightFactor = 100.0;

/// Quality gates: a calibration that fails one of these is refused (exit 3, nothing written)
/// unless --force. The consensus of round 1 needs LeastAgreeing calibrants; the fit at least k + 2
/// calibrants and at least this share of the table's ...
inline constexpr double kLeastUsedShare = 0.5;
/// ... a table calibrant beyond the used ones' mass range where the fit's prediction leverage
/// x*ᵀ(XᵀX)⁻¹x* exceeds this (its prediction is less certain than one calibrant's own
/// measurement) means the law is extrapolated there ...
inline constexpr double kExtrapolationLeverage = 1.0;
/// ... and this many times the leverage the law of every table calibrant would have at that
/// mass: the law's standard deviation there is then over twice what the table's own design
/// gives. Without it, a table whose end calibrant pins the law when used would be refused
/// whenever that one calibrant is an outlier, though the others predict the law there nearly as
/// well: for 30 calibrants evenly over 100 to 3000 Da and a correction of the starting law, the
/// lowest one's leverage is 0.53 and the others' prediction leverage there 1.13 (for 10: 0.87
/// and 6.8, refused) ...
inline constexpr double kExtrapolationTableFactor = 4.0;
/// ... a standard deviation of the used calibrants' errors above this many ppm is beyond the 1 to
/// 2 ppm of a TOF analyser in working order with its calibration mix: noise of 2 ppm gives a fit
/// SD above 3 ppm by chance in about 3 % of sets at 7 degrees of freedom (the fewest a table of
/// 10 leaves a tof2 fit) and far fewer with more, 1 ppm noise practically never; two outliers of
/// 10 ppm smeared over 10 calibrants spread 3 to 4 ppm, peaks taken at random within the ±50 ppm
/// window 29 ppm ...
inline constexpr double kLargestSpreadPpm = 3.0;
/// ... a used calibrant (most often one at an end) of leverage above this is checked harder
/// than the outlier rule can (whose limit an error there must pass through a residual shrunk by 1 −
/// h): its studentized error beyond the two-sided kEndTailProbability quantile of t refuses the
/// calibration ...
inline constexpr double kCheckedEndLeverage = 0.5;
inline constexpr double kEndTailProbability = 0.05;
/// ... such a calibrant whose 1 − h is below this share of what it would be with every table
/// calibrant used (the ones near it excluded or unmatched, so that it alone pins the law there:
/// the spread of the check of its error, ∝ 1/√(1 − h), has grown beyond 2 times) ...
inline constexpr double kLeastKeptFreedomShare = 0.25;
/// ... or above this many times the spread of the trimmed fit's best-agreeing calibrants (the
/// used ones then hold calibrants that the trimmed fit would have left out, and too few degrees
/// of freedom remain to tell them apart) ...
inline constexpr double kLargestSpreadRatio = 3.0;
/// The ratio is judged only with at least this many used calibrants beyond the constants: with
/// fewer, the best-agreeing half's spread is itself too uncertain (at 10 tof2 calibrants it comes
/// out a third of the true one by chance).
inline constexpr double kLeastUsedForSpreadRatio = 15.0;
/// ... and more than this share of the used calibrants with a peak 1.00336 Da below their own
/// means the matched peaks are 13C isotope peaks.
inline constexpr double kIsotopeShare = 1.0 / 3.0;

/// Matches, fits (MatchAndFit), and measures: the module's ppm errors, masses and three
/// figures of the used calibrants under the starting and under the fitted constants, the
/// leave-one-out errors, and the quality gates. Throws DataError (naming the file) for no peaks,
/// no calibrants and a failed conversion; QualityGateError when too few calibrants match for a
/// fit. With request.autoModel it fits both models and keeps one (modelChoice says why). Peaks
/// sorted while they were read (any ranges) spare the sort, and a first vote made while they were
/// read spares the vote; the result is the same. That vote must be the one a CalibrateReadAhead of
/// this request and these calibrants made.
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
  /// The vote's work on each chunk's near peaks, for ReadCalibratePeaks (which runs it on its
  /// calling thread, the one that uses the components here); null when nothing was prepared.
  NearPeaksConsumer* RunConsumer() const;

 private:
  std::vector<double> m_masses;
  std::optional<FittedChain> m_calibration;
  std::optional<std::vector<RawRange>> m_nearRanges;
  std::unique_ptr<NearPeaksConsumer> m_vote;
};

/// "used", "excluded", "unmatched".
const char* StatusName(CalibrantResult::Status status);

}  // namespace Tavix::Host
