// RawBoundsChecker: the reference raw-bounds checker.
#include "RawBoundsChecker.h"

#include <utility>

#include "ComponentType.h"
#include "Tavix/CCO/ClassIds.h"

namespace Tavix::CCO::Transformation {

namespace {
// Supplies the wording and the component type for a bounds checker on raw values, while the bounds
// and the conversions stay in BoundsChecker.
const BoundsChecker::Naming kRawNaming{"Tavix::CCO::Transformation::RawBoundsChecker", "raw value",
                                       "raw bounds"};
}  // namespace

RawBoundsChecker::RawBoundsChecker(QMF::CQMFPtr<ICalibrationTransformator> decorated, double lower,
                                   double upper)
    : BoundsChecker(std::move(decorated), lower, upper, kRawNaming) {}

// Passes CreateObject along as the type's creation function, which lets the module's factory list
// this class by its type alone.
QMF::CQMFPtr<QMF::IType> RawBoundsChecker::GetStaticType() {
  return MakeComponentType("RawBoundsChecker", RawBoundsCheckerClassId(),
                           &RawBoundsChecker::CreateObject);
}

QMF::CQMFPtr<QMF::IObject> RawBoundsChecker::CreateObject(
    const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  // The template argument selects the concrete class to build; the two strings only describe it,
  // so they must be kept in step with it by hand when this code is copied for another checker.
  return Create<RawBoundsChecker>(args, "raw-bounds checker",
                                  "Tavix::CCO::Transformation::RawBoundsChecker::CreateObject");
}

QMF::CQMFPtr<QMF::IObject> RawBoundsChecker::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new RawBoundsChecker(*this));
}

QMF::CQMFPtr<QMF::IType> RawBoundsChecker::GetType() const { return GetStaticType(); }

}  // namespace Tavix::CCO::Transformation
