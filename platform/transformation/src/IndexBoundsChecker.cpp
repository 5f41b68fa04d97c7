// IndexBoundsChecker: the reference index-bounds checker.
#include "IndexBoundsChecker.h"

#include <utility>

#include "ComponentType.h"
#include "Tavix/CCO/ClassIds.h"

namespace Tavix::CCO::Transformation {

namespace {
// Binds the bounds-checking decorator to sample indices. The constant below carries the class name
// and the wording for the checked value and its bounds, and the constructor passes it to
// BoundsChecker, where the bounds are kept. No conversion is overridden here, so a change to the
// checking itself belongs in the base class and reaches the raw-bounds checker too.
const BoundsChecker::Naming kIndexNaming{"Tavix::CCO::Transformation::IndexBoundsChecker",
                                         "sample index", "index bounds"};
}  // namespace

IndexBoundsChecker::IndexBoundsChecker(QMF::CQMFPtr<ICalibrationTransformator> decorated,
                                       double lower, double upper)
    : BoundsChecker(std::move(decorated), lower, upper, kIndexNaming) {}

QMF::CQMFPtr<QMF::IType> IndexBoundsChecker::GetStaticType() {
  return MakeComponentType("IndexBoundsChecker", IndexBoundsCheckerClassId(),
                           &IndexBoundsChecker::CreateObject);
}

QMF::CQMFPtr<QMF::IObject> IndexBoundsChecker::CreateObject(
    const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  return Create<IndexBoundsChecker>(args, "index-bounds checker",
                                    "Tavix::CCO::Transformation::IndexBoundsChecker::CreateObject");
}

// Goes through the defaulted copy constructor, so a member added to this class reaches its clones
// without a change here.
QMF::CQMFPtr<QMF::IObject> IndexBoundsChecker::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new IndexBoundsChecker(*this));
}

QMF::CQMFPtr<QMF::IType> IndexBoundsChecker::GetType() const { return GetStaticType(); }

}  // namespace Tavix::CCO::Transformation
