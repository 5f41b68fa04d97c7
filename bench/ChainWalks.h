// Hand walks over decorator chains, the floors of the chain operations: only the cross-casts
// (CQMFDynPtr) and GetDecoratedTransformator calls the walk needs, and one counted reference for
// the result.
//
//   QMF::CQMFPtr<ICalibrationTransformatorIndexBoundsChecker> checker =
//   HandFindIndexChecker(chain);
#pragma once

#include <utility>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "bench/BenchEnvironment.h"

namespace Tavix::Bench {

using IndexCheckerPtr = QMF::CQMFPtr<CCO::ICalibrationTransformatorIndexBoundsChecker>;

/// The first index-bounds checker met from the outside, or null.
inline IndexCheckerPtr HandFindIndexChecker(const TransformatorPtr& start) {
  const TransformatorPtr* level = &start;
  TransformatorPtr inner;
  while (true) {
    QMF::CQMFDynPtr<CCO::ICalibrationTransformatorIndexBoundsChecker> checker(*level);
    if (checker) {
      IndexCheckerPtr found(std::move(checker));
      return found;
    }
    QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator> decorator(*level);
    if (!decorator) return nullptr;
    inner = decorator->GetDecoratedTransformator();
    level = &inner;
  }
}

/// The chain without its first index-bounds checker: the checker's inner transformator when the
/// outermost level is one, else `start` with the checker spliced out of the level above it.
inline TransformatorPtr HandRemoveIndexChecker(const TransformatorPtr& start) {
  if (QMF::CQMFDynPtr<CCO::ICalibrationTransformatorIndexBoundsChecker>(start)) {
    return QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator>(start)
        ->GetDecoratedTransformator();
  }
  QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator> parent(start);
  if (!parent) return start;
  while (true) {
    const TransformatorPtr current = parent->GetDecoratedTransformator();
    if (QMF::CQMFDynPtr<CCO::ICalibrationTransformatorIndexBoundsChecker>(current)) {
      parent->SetDecoratedTransformator(
          QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator>(current)
              ->GetDecoratedTransformator());
      return start;
    }
    QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator> next(current);
    if (!next) return start;
    parent = std::move(next);
  }
}

/// The first level that is no decorator (null when a decorator wraps null).
inline TransformatorPtr HandInnermost(const TransformatorPtr& start) {
  QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator> decorator(start);
  if (!decorator) return start;
  TransformatorPtr current;
  while (decorator) {
    current = decorator->GetDecoratedTransformator();
    decorator = QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator>(current);
  }
  return current;
}

}  // namespace Tavix::Bench
