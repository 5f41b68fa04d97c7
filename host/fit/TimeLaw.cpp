// The models of a calibration chain, their constants and their units.
#include "host/fit/TimeLaw.h"
#include "host/text/Wording.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Tavix::Host {
namespace {

constexpr std::size_t kTOF1ConstantCount = 3;
constexpr std::size_t kTOF2ConstantCount = 5;
/// Exponent step between neighbouring terms of the laws: m^0, m^0.5, m^1, ...
constexpr double kExponentStep = 0.5;
/// The last term LawTermOfRoot writes out exactly (m^2); later ones are powers.
constexpr std::size_t kLastExactTerm = 4;

}  // namespace

std::size_t ConstantCount(TimeLawModel model) {
  switch (model) {
    case TimeLawModel::kTOF1:
      return kTOF1ConstantCount;
    case TimeLawModel::kTOF2:
      return kTOF2ConstantCount;
    case TimeLawModel::kMz:
      return 0;
  }
  return 0;
}

std::string ModelName(TimeLawModel model) {
  switch (model) {
    case TimeLawModel::kTOF1:
      return "tof1";
    case TimeLawModel::kTOF2:
      return "tof2";
    case TimeLawModel::kMz:
      return "mz";
  }
  return "mz";
}

std::optional<TimeLawModel> ParseModelName(std::string_view name) {
  if (SameIgnoringCase(name, "tof1")) return TimeLawModel::kTOF1;
  if (SameIgnoringCase(name, "tof2")) return TimeLawModel::kTOF2;
  if (SameIgnoringCase(name, "mz")) return TimeLawModel::kMz;
  return std::nullopt;
}

std::string LawFormula(TimeLawModel model) {
  const std::string tof1 = "t = c1 + c2*sqrt(m) + c3*m";
  switch (model) {
    case TimeLawModel::kTOF1:
      return tof1;
    case TimeLawModel::kTOF2:
      return tof1 + " + c4*m^1.5 + c5*m^2";
    case TimeLawModel::kMz:
      return "m = raw (spectra already in m/z)";
  }
  return tof1;
}

std::string ConstantUnit(std::size_t index) {
  switch (index) {
    case 0:
      return "ns";
    case 1:
      return "ns/Da^0.5";
    case 2:
      return "ns/Da";
    case 3:
      return "ns/Da^1.5";
    case 4:
      return "ns/Da^2";
    default:
      return "ns/Da^(" + std::to_string(index) + "/2)";
  }
}

double LawTerm(std::size_t index, double mass) {
  // Exact forms for the usual exponents (LawTermOfRoot): pow would cost and round differently
  // for no gain.
  if (index <= kLastExactTerm) return LawTermOfRoot(index, mass, std::sqrt(mass));
  return std::pow(mass, static_cast<double>(index) * kExponentStep);
}

void LawTermColumn(std::size_t index, const std::vector<double>& masses, double* out) {
  // LawTerm's forms, one loop per term so that each runs without a test per mass.
  const std::size_t count = masses.size();
  switch (index) {
    case 0:
      std::fill_n(out, count, 1.0);
      return;
    case 1:
      for (std::size_t i = 0; i < count; ++i) out[i] = std::sqrt(masses[i]);
      return;
    case 2:
      std::copy_n(masses.begin(), count, out);
      return;
    case 3:
      for (std::size_t i = 0; i < count; ++i) out[i] = masses[i] * std::sqrt(masses[i]);
      return;
    case 4:
      for (std::size_t i = 0; i < count; ++i) out[i] = masses[i] * masses[i];
      return;
    default:
      for (std::size_t i = 0; i < count; ++i) out[i] = LawTerm(index, masses[i]);
      return;
  }
}

double EvaluateTimeLaw(TimeLawModel model, const std::vector<double>& constants, double mass) {
  assert(constants.size() == ConstantCount(model) && "one constant per term of the law");
  double time = 0.0;
  const double root = std::sqrt(mass);
  for (std::size_t j = 0; j < ConstantCount(model) && j < constants.size(); ++j) {
    time += constants[j] * LawTermOfRoot(j, mass, root);
  }
  return time;
}

}  // namespace Tavix::Host
