// The models a calibration chain can have: the two time-of-flight laws, their constants and
// their units, and the m/z pass-through for spectra already in m/z.
//
//   TimeLawModel model = TimeLawModel::kTOF2;
//   double t = EvaluateTimeLaw(model, {100.0, 1500.0, 0.02, 1e-4, -2e-7}, 1221.99);  // ns
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavix::Host {

/// TOF1: t = c1 + c2·√m + c3·m. TOF2: t = c1 + c2·√m + c3·m + c4·m^1.5 + c5·m².
/// t is the flight time in ns, m the m/z in Da; constant j multiplies m^((j−1)/2).
/// Mz: the raw value is the m/z itself (the m/z pass-through function), no constants; it is no
/// time law and cannot be fitted.
enum class TimeLawModel { kTOF1, kTOF2, kMz };

/// 3 for TOF1, 5 for TOF2, 0 for Mz.
std::size_t ConstantCount(TimeLawModel model);

/// "tof1", "tof2" or "mz", as the command line and the JSON report spell it.
std::string ModelName(TimeLawModel model);

/// The model named `name` ("tof1", "tof2", "mz", in any case: "TOF2"), or nothing.
std::optional<TimeLawModel> ParseModelName(std::string_view name);

/// The law written out, e.g. "t = c1 + c2*sqrt(m) + c3*m" ("m = raw" for Mz).
std::string LawFormula(TimeLawModel model);

/// Unit of constant `index` (0-based): "ns", "ns/Da^0.5", "ns/Da", "ns/Da^1.5", "ns/Da^2".
std::string ConstantUnit(std::size_t index);

/// The term of constant `index` (0-based) without its constant: m^(index/2).
double LawTerm(std::size_t index, double mass);

/// LawTerm(index, mass) given root = √mass, the same value: several terms of one mass share one
/// square root.
inline double LawTermOfRoot(std::size_t index, double mass, double root) {
  switch (index) {
    case 0:
      return 1.0;
    case 1:
      return root;
    case 2:
      return mass;
    case 3:
      return mass * root;
    case 4:
      return mass * mass;
    default:
      return LawTerm(index, mass);
  }
}

/// LawTerm(index, m) of every mass, into out[0 .. masses.size()), with the same values.
void LawTermColumn(std::size_t index, const std::vector<double>& masses, double* out);

/// The flight time the law gives for `mass`; `constants` holds ConstantCount(model) values.
double EvaluateTimeLaw(TimeLawModel model, const std::vector<double>& constants, double mass);

}  // namespace Tavix::Host
