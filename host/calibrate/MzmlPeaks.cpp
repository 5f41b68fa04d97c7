// The peaks of a calibration acquisition stored as mzML.
#include "host/calibrate/MzmlPeaks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "host/io/mzml/MzmlIndex.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/io/mzml/MzmlTerms.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

// Reads calibration peaks from mzML, either from one spectrum or from all of them merged. A single
// named spectrum is first tried through the file's index; when that gives nothing, the source is
// rewound and read from the start. Both routes pass through AppendPeaks, which checks units and
// values before a peak is accepted. One spectrum's peaks keep their file order and numbering,
// whereas merged peaks are sorted by flight time and renumbered.
constexpr double kPerMillion = 1e-6;

std::string Where(const std::string& name, const MzmlRecord& spectrum) {
  return name + ": spectrum '" + spectrum.id + "' (index " + std::to_string(spectrum.index) + ")";
}

/// The spectrum's peaks, checked, appended to `peaks`.
void AppendPeaks(const std::string& name, const MzmlRecord& spectrum, bool inMzArray,
                 std::vector<Peak>& peaks) {
  // The array is fixed by the caller's flag, with no fallback to the other one, so real m/z values
  // are not silently taken for flight times.
  const MzmlBinaryArray* times =
      spectrum.FindArray(inMzArray ? MzmlArrayKind::kMz : MzmlArrayKind::kFlightTime);
  if (times == nullptr) {
    throw DataError(
        Where(name, spectrum) + " has no flight times: " +
        (inMzArray ? std::string("no m/z array")
                   : std::string("no non-standard data array '") + MzmlTerms::kFlightTimeArrayName +
                         "' (with --flight-times-in-mz-array the m/z array holds them)"));
  }
  // An array that states no unit is taken as nanoseconds. The m/z array is exempt, because its
  // unit describes m/z even when flight times are stored in it.
  if (!inMzArray && !times->unitAccession.empty() &&
      times->unitAccession != MzmlTerms::kUnitNanosecond) {
    throw DataError(Where(name, spectrum) + ": its flight times are in " + times->unitAccession +
                    ", not in nanoseconds (" + MzmlTerms::kUnitNanosecond + ")");
  }
  const MzmlBinaryArray* intensities = spectrum.FindArray(MzmlArrayKind::kIntensity);
  for (std::size_t i = 0; i < times->values.size(); ++i) {
    const double raw = times->values[i];
    // NaN marks a peak whose spectrum has no intensity array, which keeps it distinct from a
    // measured zero.
    const double intensity =
        intensities != nullptr ? intensities->values[i] : std::numeric_limits<double>::quiet_NaN();
    // The merge depends on this: a NaN time has no place in the sort order and is not <= its own
    // limit, so its group would stay empty and the loop would not advance.
    if (!std::isfinite(raw)) {
      throw DataError(Where(name, spectrum) + ": peak " + std::to_string(i + 1) +
                      ": the flight time " + FormatShortest(raw) + " is not finite");
    }
    // Written as a negation so that NaN fails as well. Zero passes; a negative value would distort
    // the weighted mean in the merge.
    if (intensities != nullptr && !(std::isfinite(intensity) && intensity >= 0.0)) {
      throw DataError(Where(name, spectrum) + ": peak " + std::to_string(i + 1) +
                      ": the intensity " + FormatShortest(intensity) +
                      " is not a finite number >= 0");
    }
    // The number counts from 1 within its own spectrum, as the error messages above do.
    peaks.push_back(Peak{raw, intensity, i + 1});
  }
}

/// Sorts `peaks` by flight time and merges each group within kMergeFlightTimePpm of its first.
std::vector<Peak> MergeAcrossSpectra(std::vector<Peak> peaks) {
  // Stable, so peaks with equal times keep their file order. That decides which one leads a group,
  // and the leader settles whether the group has an intensity.
  std::stable_sort(peaks.begin(), peaks.end(),
                   [](const Peak& a, const Peak& b) { return a.raw < b.raw; });
  std::vector<Peak> merged;
  for (std::size_t first = 0; first < peaks.size();) {
    // The limit hangs on the group's first peak, so close neighbours cannot chain into an ever
    // wider group. Were the tolerance 10 ppm, a group starting at 100000 ns would end at 100001:
    // 100000.9 joins, 100001.5 starts a new one. fabs keeps the limit at or above the first time
    // for negative values too, so each group takes at least one peak.
    const double limit =
        peaks[first].raw + std::fabs(peaks[first].raw) * kMergeFlightTimePpm * kPerMillion;
    std::size_t last = first;
    double weight = 0.0;
    double weighted = 0.0;
    double sum = 0.0;
    while (last < peaks.size() && peaks[last].raw <= limit) {
      const double w = std::isnan(peaks[last].intensity) ? 0.0 : peaks[last].intensity;
      weight += w;
      weighted += w * peaks[last].raw;
      sum += peaks[last].raw;
      ++last;
    }
    const double count = static_cast<double>(last - first);
    // Times are averaged by intensity: 100000 at 30 and 100000.8 at 10 give 100000.2. If the
    // weights sum to zero, because intensities are absent or zero, the plain mean avoids a
    // division by zero.
    const double raw = weight > 0.0 ? weighted / weight : sum / count;
    const double intensity =
        std::isnan(peaks[first].intensity) ? std::numeric_limits<double>::quiet_NaN() : weight;
    merged.push_back(Peak{raw, intensity, merged.size() + 1});
    first = last;
  }
  return merged;
}

// The whole text must be an unsigned number that fits: "12" is a position, while "-1", "12a" and
// "scan=5" are ids. An id made of digits alone is therefore read as a position. `position` may be
// written even when the result is false, as with "12a", so check the result before using it.
bool IsPosition(const std::string& text, std::size_t& position) {
  if (text.empty()) return false;
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), position);
  return error == std::errc() && ptr == text.data() + text.size();
}

/// The selected spectrum's peaks through the file's index (FindIndexedSpectrum), without
/// reading the spectra before it; nothing when the file or the source has no usable index, or
/// the record the index points at is not the spectrum it names: then the file is read through.
std::optional<std::vector<Peak>> ReadIndexedSpectrum(ByteSource& source, const std::string& name,
                                                     const MzmlPeakSelection& selection) {
  // An empty selection means the first spectrum and needs no index, and kAllSpectra has to read
  // everything anyway.
  if (selection.spectrum.empty() || selection.spectrum == kAllSpectra) return std::nullopt;
  const std::optional<std::uint64_t> offset = FindIndexedSpectrum(source, selection.spectrum);
  if (!offset || !source.SeekTo(*offset)) return std::nullopt;
  MzmlRecord spectrum;
  try {
    MzmlReader reader(source, name, MzmlReader::Start::kRecord);
    if (!reader.Next(spectrum) || spectrum.kind != MzmlRecordKind::kSpectrum) return std::nullopt;
  } catch (const DataError&) {
    return std::nullopt;  // what the index points at does not read alone: read the file through
  }
  std::size_t wanted = 0;
  // Guards against an index that no longer fits the file: a wrong offset can still land on a
  // readable spectrum, which would otherwise be returned as the requested one.
  const bool named = IsPosition(selection.spectrum, wanted) ? spectrum.index == wanted
                                                            : spectrum.id == selection.spectrum;
  if (!named) return std::nullopt;
  std::vector<Peak> peaks;
  // Outside the try on purpose: by now this is the requested spectrum, so bad data in it is
  // reported and does not trigger a second read of the file.
  AppendPeaks(name, spectrum, selection.flightTimesInMzArray, peaks);
  return peaks;
}

}  // namespace

std::vector<Peak> ReadMzmlPeaks(ByteSource& source, const std::string& name,
                                const MzmlPeakSelection& selection) {
  // An empty optional means the index was no help; a spectrum found with no peaks still counts as
  // an answer and is returned as it is.
  if (std::optional<std::vector<Peak>> indexed = ReadIndexedSpectrum(source, name, selection)) {
    return std::move(*indexed);
  }
  // Back to the start where the index was looked at (a source that cannot seek was not moved).
  source.SeekTo(0);
  MzmlReader reader(source, name);
  MzmlRecord spectrum;
  std::vector<Peak> peaks;
  if (selection.spectrum == kAllSpectra) {
    // Spectra are counted apart from peaks, so a file whose spectra are all empty gives an empty
    // list and not the error.
    std::size_t count = 0;
    while (reader.NextSpectrum(spectrum)) {
      AppendPeaks(name, spectrum, selection.flightTimesInMzArray, peaks);
      ++count;
    }
    if (count == 0) throw DataError(name + ": the file holds no spectrum");
    return MergeAcrossSpectra(std::move(peaks));
  }
  std::size_t wanted = 0;
  // For an empty selection IsPosition is not called and `wanted` stays 0, which picks the first
  // spectrum.
  const bool byPosition = selection.spectrum.empty() || IsPosition(selection.spectrum, wanted);
  std::size_t position = 0;
  while (reader.NextSpectrum(spectrum)) {
    // Positions are counted as spectra are read, so this route does not rely on the index written
    // in each record.
    const bool chosen = byPosition ? position == wanted : spectrum.id == selection.spectrum;
    ++position;
    if (!chosen) continue;
    AppendPeaks(name, spectrum, selection.flightTimesInMzArray, peaks);
    return peaks;
  }
  // After the loop `position` is the number of spectra read. Asking for 3 in a file of three fails
  // with a count of 3, since the valid positions are 0 to 2.
  if (position == 0) throw DataError(name + ": the file holds no spectrum");
  if (byPosition) {
    throw DataError(name + ": there is no spectrum " + std::to_string(wanted) +
                    " (the file holds " + std::to_string(position) + ", counted from 0)");
  }
  throw DataError(name + ": no spectrum has the id " + QuoteForMessage(selection.spectrum));
}

}  // namespace Tavix::Host
