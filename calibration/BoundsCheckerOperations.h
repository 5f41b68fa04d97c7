// Setting and reading the bounds of a chain's bounds checker, written once for raw-bounds and
// index-bounds checkers, which differ only in their interface, accessors and class identifier.
//
//   TransformatorPtr checker = SetBoundsOrCreateChecker<RawBoundsCheckerTraits>(*this, chain, lo,
//   hi);
#pragma once

#include <utility>
#include <vector>

#include "Tavix/CCO/ClassIds.h"
#include "Tavix/CCO/ICalibrationUtilities.h"
#include "Tavix/QMF/Bool.h"
#include "Tavix/QMF/BoxedValues.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/ObjectCreation.h"

namespace Tavix::CCO::Utilities::detail {

// A traits struct describes one checker kind:
//
//   struct Traits {
//     using Checker = ICalibration...BoundsChecker;
//     static QMF_GUID ClassId();
//     // The component's own search, called through its interface so that an override counts.
//     static QMF::CQMFPtr<Checker> Find(ICalibrationUtilities& self, TransformatorPtr chain);
//     static double GetLower(Checker&);  static void SetLower(Checker&, double);
//     static double GetUpper(Checker&);  static void SetUpper(Checker&, double);
//   };

/// A new checker of the traits' class around `transformator` (which may be null), asked of the
/// framework with the arguments [transformator, Real64 lower, Real64 upper]. Null when the
/// framework's object lacks the checker interface, or is null. The argument list and the boxed
/// bounds are released on return; creation exceptions pass through.
template <class Traits>
QMF::CQMFPtr<typename Traits::Checker> CreateChecker(
    const ICalibrationUtilities::TransformatorPtr& transformator, double lower, double upper) {
  const std::vector<QMF::CQMFPtr<QMF::IObject>> arguments{
      QMF::CQMFPtr<QMF::IObject>(transformator),
      QMF::CQMFPtr<QMF::IObject>(QMF::Real64::Create(lower)),
      QMF::CQMFPtr<QMF::IObject>(QMF::Real64::Create(upper))};
  return QMF::CQMFDynPtr<typename Traits::Checker>(
      QMF::CreateQMFObjectWithArgs(Traits::ClassId(), kComponentVersion, arguments));
}

/// Gives the outermost checker of the chain the bounds `lower` and `upper` (lower first, values
/// passed on unchanged and not compared), or, when the chain has none, wraps the whole chain in a
/// new checker created with them. Returns that checker as a transformator: an inner checker, not
/// the outer levels above it; null when creation gave no checker. A setter that throws leaves
/// what was set before it in place.
template <class Traits>
ICalibrationUtilities::TransformatorPtr SetBoundsOrCreateChecker(
    ICalibrationUtilities& self, const ICalibrationUtilities::TransformatorPtr& transformator,
    double lower, double upper) {
  QMF::CQMFPtr<typename Traits::Checker> checker =
      Traits::Find(self, ICalibrationUtilities::TransformatorPtr(transformator));
  if (checker) {
    Traits::SetLower(*checker, lower);
    Traits::SetUpper(*checker, upper);
  } else {
    checker = CreateChecker<Traits>(transformator, lower, upper);
  }
  return QMF::CQMFDynPtr<ICalibrationTransformator>(checker);
}

/// Reads the outermost checker's bounds, lower first, each passed through `convert` and stored at
/// once (so a failing upper read leaves the lower written). Returns false and writes neither
/// output when the chain has no checker.
template <class Traits, class Bound, class Convert>
_Bool GetCheckerBounds(ICalibrationUtilities& self,
                       const ICalibrationUtilities::TransformatorPtr& transformator, Bound& lower,
                       Bound& upper, Convert convert) {
  const QMF::CQMFPtr<typename Traits::Checker> checker =
      Traits::Find(self, ICalibrationUtilities::TransformatorPtr(transformator));
  if (!checker) return _Bool(false);
  lower = convert(Traits::GetLower(*checker));
  upper = convert(Traits::GetUpper(*checker));
  return _Bool(true);
}

}  // namespace Tavix::CCO::Utilities::detail
