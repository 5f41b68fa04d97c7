// tavix-bit-dump: writes the exact bits of Γ, of the mass-error statistics of the utilities
// module and of the reference laws' conversions, one result per line in hexadecimal, so that two
// builds (another instruction set, another compiler) can be compared with cmp. The inputs are made
// with integer arithmetic alone, so that they are the same in every build.
//
//   tavix-bit-dump > default.txt
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "numerics/CSpecialFunctions.h"

namespace {

using TAVIX::NTB::CSpecialFunctions;
using Tavix::QMF::CQMFPtr;
using TransformatorPtr = CQMFPtr<Tavix::CCO::ICalibrationTransformator>;

// The build fixes both module paths, so the program takes no arguments.
constexpr const char* kUtilitiesModule = TAVIX_DUMP_UTILITIES_MODULE;
constexpr const char* kTransformationModule = TAVIX_DUMP_TRANSFORMATION_MODULE;
constexpr const char* kUtilitiesType = "Tavix.CCO.Utilities.CalibrationUtilities";

// Copies the object representation, which keeps what a numeric comparison would hide: 0.0 gives
// 0000000000000000, but -0.0 gives 8000000000000000.
std::uint64_t BitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Zero padding gives each value 16 digits, so 1.0 is written as 3ff0000000000000.
void Write(const char* label, double value) {
  std::printf("%s %016" PRIx64 "\n", label, BitsOf(value));
}

// Writes one line per element, labelled like "tof1 n=2 raw[0]"; an empty vector writes nothing.
void Write(const std::string& label, const std::vector<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    Write((label + "[" + std::to_string(i) + "]").c_str(), values[i]);
  }
}

/// A 64-bit mix of i (splitmix64's finaliser), for inputs spread without a floating-point
/// generator.
std::uint64_t Mix(std::uint64_t i) {
  // Unsigned arithmetic wraps modulo 2^64 by definition, so overflow in these steps is well
  // defined.
  std::uint64_t z = i + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

/// A double in [lower, upper) from the top 52 bits of Mix(i): exact integer scaling, then one
/// multiplication and one addition.
double Spread(std::uint64_t i, double lower, double upper) {
  // The shift leaves a 52-bit integer, which a double holds exactly, so unit runs from 0 to 1 -
  // 2^-52.
  const double unit = static_cast<double>(Mix(i) >> 12) * 0x1p-52;
  return lower + unit * (upper - lower);
}

void DumpGamma() {
  const CSpecialFunctions functions{};
  char label[64];
  const auto write = [&](double x) {
    // Starts afresh for each argument, so no status carries over from the call before.
    std::int32_t status = CSpecialFunctions::statusSuccess;
    const double value = functions.Gamma(status, x);
    // The label holds the argument's bits and the status, so a change in either shows up as well
    // as a change in the value.
    std::snprintf(label, sizeof label, "gamma %016" PRIx64 " status %d", BitsOf(x), status);
    Write(label, value);
  };
  // Dividing by a power of two is exact, so this grid of 350209 arguments hits every integer from
  // -171 to 171, including the poles at zero and the negative integers.
  for (int k = -171 * 1024; k <= 171 * 1024; ++k) write(k / 1024.0);
  const double ranges[][2] = {{0.0, 10.0}, {10.0, 171.7}, {-10.0, 0.0}, {-170.6, -10.0}};
  // Runs on across the ranges (1 to 50000, then 50001 to 100000, and so on), so no two ranges
  // share a mixed value.
  std::uint64_t seed = 0;
  for (const auto& range : ranges) {
    for (int i = 0; i < 50000; ++i) write(Spread(++seed, range[0], range[1]));
  }
  for (const double x :
       {0.0, -0.0, 1e-308, -1e-308, 2.2474362225598545e-308, 171.61447887182297, -170.5674972726612,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    write(x);
  }
}

// The constructor arguments are positional: three for TOF1, and the same three followed by two
// more for TOF2. The caller checks the result for null.
TransformatorPtr CreateFunction(bool tof2) {
  namespace Real64 = Tavix::QMF::Real64;
  std::vector<CQMFPtr<Tavix::QMF::IObject>> args{Real64::Create(100.0), Real64::Create(1500.0),
                                                 Real64::Create(0.02)};
  if (tof2) {
    args.emplace_back(Real64::Create(1.0e-4));
    args.emplace_back(Real64::Create(-4.0e-7));
  }
  return TransformatorPtr(
      Tavix::QMF::CreateQMFObjectWithArgs(tof2 ? Tavix::CCO::TOF2CalibrationFunctionClassId()
                                               : Tavix::CCO::TOF1CalibrationFunctionClassId(),
                                          Tavix::CCO::kComponentVersion, args));
}

// Needs the transformation module loaded first, which main does. For each function and count n it
// writes 3n element lines and six statistics, so n = 2 gives 12 lines.
void DumpStatistics(Tavix::CCO::ICalibrationUtilities& utilities) {
  for (const bool tof2 : {false, true}) {
    const TransformatorPtr function = CreateFunction(tof2);
    if (!function) throw std::runtime_error("no reference calibration function");
    for (const std::size_t count : {2U, 3U, 10U, 343U, 1000U, 100000U}) {
      // Reference masses over 100–3000 Da; the measured ones off by up to ±2 ppm.
      std::vector<double> references;
      std::vector<double> measured;
      for (std::size_t i = 0; i < count; ++i) {
        // The offsets keep the mass and error inputs apart from each other and from the gamma
        // seeds, which end at 200000. As the index restarts at 0, a smaller set is a prefix of a
        // larger one, and both functions get the same masses.
        const double reference = Spread(1000000 + i, 100.0, 3000.0);
        references.push_back(reference);
        // For example, a reference of 1000 with a spread value of 1e-6 gives 1000.001.
        measured.push_back(reference * (1.0 + Spread(2000000 + i, -2e-6, 2e-6)));
      }
      const std::string name = std::string(tof2 ? "tof2" : "tof1") + " n=" + std::to_string(count);
      std::vector<double> raws;
      // The measured masses become raw values and are then converted back, so the dump covers both
      // directions; the utilities get the raw values, not the masses.
      function->MassToRawVector(measured, raws);
      std::vector<double> masses;
      function->RawToMassVector(raws, masses);
      std::vector<double> errors;
      utilities.GetMassErrorsPpm(function, raws, references, errors);
      Write(name + " raw", raws);
      Write(name + " mass", masses);
      Write(name + " errorPpm", errors);
      Write((name + " stdDev").c_str(), utilities.GetMassErrorStdDev(function, raws, references));
      Write((name + " stdDevPpm").c_str(),
            utilities.GetMassErrorStdDevPpm(function, raws, references));
      // For n = 2 and n = 3 the larger k reach or exceed the number of values, so those edge cases
      // are compared too.
      for (const std::uint32_t k : {0U, 1U, 3U, 5U}) {
        Write((name + " stdDevPpmUnbiased k=" + std::to_string(k)).c_str(),
              utilities.GetMassErrorStdDevPpmUnbiased(function, raws, references, k));
      }
    }
  }
}

}  // namespace

int main() {
  try {
    // The returned factory is not needed here, because CreateFunction asks for its objects by
    // class id.
    Tavix::QMF::LoadModule(kTransformationModule);
    const auto utilitiesModule = Tavix::QMF::LoadModule(kUtilitiesModule);
    const CQMFPtr<Tavix::CCO::ICalibrationUtilities> utilities(
        utilitiesModule->FindType(kUtilitiesType)->CreateObject());
    if (!utilities) throw std::runtime_error("no CalibrationUtilities");
    DumpGamma();
    DumpStatistics(*utilities);
  } catch (const CQMFPtr<Tavix::QMF::IException>& failure) {
    // The caught smart pointer is tested before use, since it could be null. Messages go to
    // stderr, which keeps them out of the redirected dump.
    std::fprintf(stderr, "tavix-bit-dump: %s\n", failure ? failure->GetMessage().c_str() : "?");
    return 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tavix-bit-dump: %s\n", failure.what());
    return 1;
  }
  // Output may still be buffered here; flushing now turns a failed write, such as on a full disk,
  // into exit code 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
