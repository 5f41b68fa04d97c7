// One spectrum or chromatogram of an mzML file as MzmlReader gives it and MzmlWriter writes it
// back: the few things a calibration reads or changes, and where they stand in the input.
//
//   for (MzmlBinaryArray& array : spectrum.arrays) {
//     if (array.kind != MzmlArrayKind::kMz) continue;
//     for (double& mz : array.values) mz = Correct(mz);
//     array.replaced = true;                       // the writer encodes the new values
//   }
//   for (MzmlPrecursor& precursor : spectrum.precursors) {
//     for (MzmlValue& ion : precursor.selectedIonMz) ion.value = Correct(ion.value);
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tavix::Host {

/// A range of bytes of the input file, [begin, end), counted from the file's first byte.
struct MzmlSpan {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

enum class MzmlRecordKind { kSpectrum, kChromatogram };

/// What a binary data array holds, by its array-type term.
enum class MzmlArrayKind {
  kMz,          // MS:1000514 "m/z array"
  kIntensity,   // MS:1000515 "intensity array"
  kTime,        // MS:1000595 "time array" (chromatograms)
  kFlightTime,  // MS:1000786 "non-standard data array" with the value "flight time"
  kOther,       // any other array: read, checked, and copied as it was
};

/// The number type of an array's elements (MS:1000521, MS:1000523, MS:1000519, MS:1000522).
enum class MzmlPrecision { kFloat32, kFloat64, kInt32, kInt64 };

/// MS:1000576 "no compression" or MS:1000574 "zlib compression".
enum class MzmlCompression { kNone, kZlib };

/// Bytes per element of `precision`.
std::size_t ElementBytes(MzmlPrecision precision);

/// One binary data array, its values decoded.
struct MzmlBinaryArray {
  MzmlArrayKind kind = MzmlArrayKind::kOther;
  /// The array-type term's name ("m/z array"), or the value of a non-standard data array: the
  /// array's name in messages.
  std::string name;
  /// The accession of the array's unit ("MS:1000040", "UO:0000150"), empty when it has none.
  std::string unitAccession;
  MzmlPrecision precision = MzmlPrecision::kFloat64;
  MzmlCompression compression = MzmlCompression::kNone;
  /// The elements, converted to double (exact for every precision but 64-bit integers beyond
  /// 2^53).
  std::vector<double> values;
  /// Set by the caller when `values` holds new content: the writer then encodes it at the
  /// array's precision and compression in place of the input's array. Arrays not marked are
  /// copied byte for byte.
  bool replaced = false;

  // Where the array stands in the input; nothing for an array the caller added.
  bool added = false;   // made by MzmlRecord::AddArray, not read
  MzmlSpan startTag;    // "<binaryDataArray ...>"
  MzmlSpan binaryText;  // the base64 text inside <binary>
};

/// A number held in a cvParam's value attribute that a calibration may change.
struct MzmlValue {
  /// The number; the writer writes it (shortest round-trip form, "NaN" for a refused one) where
  /// it differs from what was read.
  double value = 0.0;
  double asRead = 0.0;
  MzmlSpan tag;  // the "<cvParam .../>" that holds it
};

/// One precursor of a spectrum: its isolation window's target m/z (MS:1000827) and the m/z
/// (MS:1000744) of each selected ion that has one, as the spectrum states them itself.
struct MzmlPrecursor {
  std::optional<MzmlValue> isolationTarget;
  std::vector<MzmlValue> selectedIonMz;
};

/// A spectrum or a chromatogram.
struct MzmlRecord {
  MzmlRecordKind kind = MzmlRecordKind::kSpectrum;
  /// Its place in its list, counting from 0 (the `index` attribute as the file gives it).
  std::size_t index = 0;
  std::string id;
  std::size_t defaultArrayLength = 0;
  /// MS:1000511 "ms level"; 0 when the spectrum does not state it.
  int msLevel = 0;
  /// MS:1000016 "scan start time" of its first scan, in seconds (minutes converted).
  std::optional<double> retentionTimeSeconds;
  /// Spectra only: precursors stated in the spectrum itself (not through a param group).
  std::vector<MzmlPrecursor> precursors;
  std::vector<MzmlBinaryArray> arrays;

  /// The first array of `kind`, or null.
  MzmlBinaryArray* FindArray(MzmlArrayKind kind);
  const MzmlBinaryArray* FindArray(MzmlArrayKind kind) const;
  /// A new array the writer puts first in the record's array list: an m/z array (with the unit
  /// m/z) or a flight-time array (non-standard data array "flight time", unit nanosecond). The
  /// caller fills `values` (defaultArrayLength of them). Invalidates pointers into `arrays`.
  MzmlBinaryArray& AddArray(MzmlArrayKind kind, MzmlPrecision precision,
                            MzmlCompression compression);

  // Where the record stands in the input.
  MzmlSpan element;         // "<spectrum" to the end of "</spectrum>"
  MzmlSpan arrayListStart;  // "<binaryDataArrayList ...>"; begin == end when it has none
};

}  // namespace Tavix::Host
