// BoundsChecker: what the raw-bounds and index-bounds checkers share, the check of raw values
// against a lower and an upper bound.
#pragma once

#include <utility>
#include <vector>

#include "CreationArguments.h"
#include "TransformatorDecorator.h"

namespace Tavix::CCO::Transformation {

/// Converts through the wrapped transformator, accepting only raw values in [lower, upper]: one
/// outside (NaN included) throws "Tavix.QMF.Exception.InvalidArgument" naming the value and the
/// bounds, on the way in (RawToMass) and on the way out (MassToRaw). A vector is checked whole
/// before it is passed on, so the wrapped transformator sees no value outside. Bounds are not
/// validated: lower > upper accepts nothing. Bounds change in place and are not locked.
class BoundsChecker : public TransformatorDecorator {
 public:
  /// How messages name a checker's class, its values and its bounds.
  struct Naming {
    const char* className;   // "Tavix::CCO::Transformation::RawBoundsChecker"
    const char* valueName;   // "raw value"
    const char* boundsName;  // "raw bounds"
  };

  double RawToMass(double rawValue) override;
  void RawToMassVector(const std::vector<double>& rawValues, std::vector<double>& masses) override;
  double MassToRaw(double mass) override;
  void MassToRawVector(const std::vector<double>& masses, std::vector<double>& rawValues) override;

 protected:
  BoundsChecker(QMF::CQMFPtr<ICalibrationTransformator> decorated, double lower, double upper,
                const Naming& naming);
  BoundsChecker(const BoundsChecker& other) = default;

  double LowerBound() const { return m_lower; }
  void SetLowerBound(double bound) { m_lower = bound; }
  double UpperBound() const { return m_upper; }
  void SetUpperBound(double bound) { m_upper = bound; }

  /// A new checker of class Checker from the arguments (transformator or null, Real64 lower,
  /// Real64 upper).
  template <class Checker>
  static QMF::CQMFPtr<QMF::IObject> Create(const std::vector<QMF::CQMFPtr<QMF::IObject>>& args,
                                           const char* component, const char* function) {
    const CreationArguments arguments(args, component, function);
    arguments.RequireCount(3);
    QMF::CQMFPtr<ICalibrationTransformator> decorated =
        arguments.Transformator(0, "transformator", true);
    const double lower = arguments.Real64(1, "lower bound");
    const double upper = arguments.Real64(2, "upper bound");
    return QMF::CQMFPtr<QMF::IObject>(new Checker(std::move(decorated), lower, upper));
  }

 private:
  void Check(double rawValue, const char* operation) const;

  double m_lower;
  double m_upper;
  const Naming* m_naming;
};

}  // namespace Tavix::CCO::Transformation
