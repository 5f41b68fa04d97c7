// The PSI-MS and unit ontology terms the mzML reader and writer use, by accession; their names
// and meanings are those of the PSI-MS controlled vocabulary (psi-ms.obo) and the unit ontology.
#pragma once

namespace Tavix::Host::MzmlTerms {

// Binary data arrays: precision.
inline constexpr const char* kFloat32 = "MS:1000521";  // 32-bit float
inline constexpr const char* kFloat64 = "MS:1000523";  // 64-bit float
inline constexpr const char* kInt32 = "MS:1000519";    // 32-bit integer
inline constexpr const char* kInt64 = "MS:1000522";    // 64-bit integer
inline constexpr const char* kFloat16 = "MS:1000520";  // 16-bit float (obsolete)

// Binary data arrays: compression.
inline constexpr const char* kZlib = "MS:1000574";           // zlib compression
inline constexpr const char* kNoCompression = "MS:1000576";  // no compression
/// The MS-Numpress encodings, alone and followed by zlib.
inline constexpr const char* kNumpressTerms[] = {
    "MS:1002312", "MS:1002313", "MS:1002314",  // linear, positive integer, short logged float
    "MS:1002746", "MS:1002747", "MS:1002748",  // the same followed by zlib
};

// Binary data arrays: what they hold.
inline constexpr const char* kMzArray = "MS:1000514";
inline constexpr const char* kIntensityArray = "MS:1000515";
inline constexpr const char* kTimeArray = "MS:1000595";
inline constexpr const char* kNonStandardArray = "MS:1000786";
/// The value of a non-standard data array that holds flight times.
inline constexpr const char* kFlightTimeArrayName = "flight time";

// Spectrum and scan terms.
inline constexpr const char* kMsLevel = "MS:1000511";
inline constexpr const char* kScanStartTime = "MS:1000016";
inline constexpr const char* kSelectedIonMz = "MS:1000744";
inline constexpr const char* kIsolationWindowTarget = "MS:1000827";

// Units.
inline constexpr const char* kUnitMz = "MS:1000040";        // m/z
inline constexpr const char* kUnitSecond = "UO:0000010";    // second
inline constexpr const char* kUnitMinute = "UO:0000031";    // minute
inline constexpr const char* kUnitMinuteMs = "MS:1000038";  // minute (the older PSI-MS term)
inline constexpr const char* kUnitNanosecond = "UO:0000150";

// The processing the writer records.
inline constexpr const char* kMzCalibration = "MS:1001485";   // m/z calibration
inline constexpr const char* kCustomSoftware = "MS:1000799";  // custom unreleased software tool

/// Seconds per minute, for scan start times given in minutes.
inline constexpr double kSecondsPerMinute = 60.0;

}  // namespace Tavix::Host::MzmlTerms
