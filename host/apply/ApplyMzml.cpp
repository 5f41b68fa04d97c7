// `tavix-calib apply` on mzML.
#include "host/apply/ApplyMzml.h"

#include <limits>
#include <vector>

#include "Tavix/QMF/IException.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/io/mzml/MzmlTerms.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

using ExceptionPtr = QMF::CQMFPtr<QMF::IException>;

/// What a refused value is written as: no number, so no made-up mass.
constexpr double kRefusedValue = std::numeric_limits<double>::quiet_NaN();

std::string Where(const MzmlRecord& spectrum) {
  return "spectrum '" + spectrum.id + "' (index " + std::to_string(spectrum.index) + ")";
}

// Runs values through the chain and turns each refusal into a NaN and a count. It keeps references
// only, so the chain and the summary must outlive it. One converter serves the whole run, which
// makes `firstRefused` the first of the run and not of a spectrum.
class Converter {
 public:
  Converter(const TransformatorPtr& chain, MzmlApplySummary& summary)
      : m_chain(chain), m_summary(summary) {}

  /// The chain's masses of `raws` into `masses`; a refused value becomes NaN and is counted.
  void Convert(const std::vector<double>& raws, std::vector<double>& masses,
               const MzmlRecord& spectrum, const char* what) {
    // The whole vector is tried first. An exception or a result of the wrong length leads to the
    // loop below, so `masses` ends up as long as `raws` either way.
    try {
      m_chain->RawToMassVector(raws, masses);
      if (masses.size() == raws.size()) return;
    } catch (const ExceptionPtr&) {
      // One value spoils the whole vector: convert this one value by value to find which.
    }
    // Drops whatever the failed attempt left in `masses`; every value is then converted again,
    // including those the chain accepts.
    masses.assign(raws.size(), kRefusedValue);
    for (std::size_t i = 0; i < raws.size(); ++i) {
      masses[i] = One(raws[i], spectrum, what, i);
    }
  }

  /// The chain's mass of `raw`, or NaN (counted) when it refuses it.
  double One(double raw, const MzmlRecord& spectrum, const char* what, std::size_t position) {
    try {
      return m_chain->RawToMass(raw);
    } catch (const ExceptionPtr& exception) {
      // The increment yields the old count, so only the first refusal builds the text. Positions
      // are shown from 1: index 0 reads "value 1".
      if (m_summary.refused++ == 0) {
        m_summary.firstRefused = Where(spectrum) + ": " + what + " value " +
                                 std::to_string(position + 1) + " (" + FormatShortest(raw) +
                                 "): " + exception->GetMessage();
      }
      return kRefusedValue;
    }
  }

 private:
  const TransformatorPtr& m_chain;
  MzmlApplySummary& m_summary;
};

void CorrectMzSpectrum(MzmlRecord& spectrum, Converter& converter, MzmlApplySummary& summary) {
  std::vector<double> masses;
  for (MzmlBinaryArray& array : spectrum.arrays) {
    if (array.kind != MzmlArrayKind::kMz) continue;
    converter.Convert(array.values, masses, spectrum, "m/z array");
    // Gives the array its masses without copying; `masses` holds the old values until the next
    // conversion overwrites them.
    array.values.swap(masses);
    array.replaced = true;
    summary.values += array.values.size();
  }
  for (MzmlPrecursor& precursor : spectrum.precursors) {
    if (precursor.isolationTarget) {
      MzmlValue& target = *precursor.isolationTarget;
      // A precursor has at most one target, hence position 0. The value is counted below even when
      // it was refused and is now NaN.
      target.value = converter.One(target.value, spectrum, "isolation window target", 0);
      ++summary.precursorValues;
    }
    for (std::size_t i = 0; i < precursor.selectedIonMz.size(); ++i) {
      MzmlValue& ion = precursor.selectedIonMz[i];
      ion.value = converter.One(ion.value, spectrum, "selected ion m/z", i);
      ++summary.precursorValues;
    }
  }
}

// Both error checks come before the first change, so a spectrum that is rejected still has its
// arrays as they were read.
void CalibrateFlightTimes(MzmlRecord& spectrum, Converter& converter, bool inMzArray,
                          MzmlApplySummary& summary) {
  MzmlBinaryArray* source =
      spectrum.FindArray(inMzArray ? MzmlArrayKind::kMz : MzmlArrayKind::kFlightTime);
  if (source == nullptr) {
    throw DataError(
        Where(spectrum) + " has no flight times: " +
        (inMzArray ? std::string("no m/z array")
                   : std::string("no non-standard data array '") + MzmlTerms::kFlightTimeArrayName +
                         "' (with --flight-times-in-mz-array the m/z array holds them)"));
  }
  // An array that names no unit is taken as nanoseconds. Flight times in the m/z array skip the
  // check, since the unit given there need not describe them.
  if (!inMzArray && !source->unitAccession.empty() &&
      source->unitAccession != MzmlTerms::kUnitNanosecond) {
    throw DataError(Where(spectrum) + ": its flight times are in " + source->unitAccession +
                    ", not in nanoseconds (" + MzmlTerms::kUnitNanosecond + ")");
  }
  std::vector<double> masses;
  converter.Convert(source->values, masses, spectrum, "flight time");
  // Counted here because `masses` is moved from on both paths below.
  summary.values += masses.size();
  // Copied now so that nothing has to be read through `source` once AddArray has changed the
  // record's arrays.
  const MzmlPrecision precision = source->precision;
  const MzmlCompression compression = source->compression;
  if (inMzArray) {
    // The flight times stay in the file, as a flight-time array of their own.
    std::vector<double> times = std::move(source->values);
    source->values = std::move(masses);
    source->replaced = true;
    // A flight-time array the spectrum already has stays as it is; a second one is not added.
    if (spectrum.FindArray(MzmlArrayKind::kFlightTime) == nullptr) {
      spectrum.AddArray(MzmlArrayKind::kFlightTime, precision, compression).values =
          std::move(times);
    }
    return;
  }
  MzmlBinaryArray* mz = spectrum.FindArray(MzmlArrayKind::kMz);
  // A new m/z array takes the precision and compression of the flight times; an existing one keeps
  // its own and only has its values replaced.
  if (mz == nullptr) mz = &spectrum.AddArray(MzmlArrayKind::kMz, precision, compression);
  mz->values = std::move(masses);
  mz->replaced = true;
}

}  // namespace

// The writer is built on the reader, so the reader must exist first and outlive it. One record is
// reused for every spectrum, and Finish is reached only when all of them have been read, converted
// and written.
MzmlApplySummary WriteCalibratedMzml(ByteSource& input, const std::string& name,
                                     const TransformatorPtr& chain,
                                     const MzmlApplySettings& settings, std::ostream& out) {
  MzmlApplySummary summary;
  MzmlReader reader(input, name);
  MzmlWriter writer(reader, out, settings.processing);
  Converter converter(chain, summary);
  MzmlRecord record;
  while (reader.NextSpectrum(record)) {
    try {
      if (settings.model == TimeLawModel::kMz) {
        CorrectMzSpectrum(record, converter, summary);
      } else {
        CalibrateFlightTimes(record, converter, settings.flightTimesInMzArray, summary);
      }
    } catch (const DataError& error) {
      // The conversion names the spectrum but not the file, so the file name is put in front here.
      // Reading and writing stand outside the try, and their errors pass through unchanged.
      throw DataError(name + ": " + error.what());
    }
    writer.Write(record);
    ++summary.spectra;
  }
  writer.Finish();
  return summary;
}

}  // namespace Tavix::Host
