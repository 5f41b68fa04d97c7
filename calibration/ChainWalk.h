// The search and the splice of a decorator chain, written once for every kind of level they look
// for (raw-bounds checker, index-bounds checker, HPC transformator).
//
//   CQMFPtr<ICalibrationTransformatorHPC> hpc = FindOutermost<ICalibrationTransformatorHPC>(chain);
//   chain = RemoveOutermost<ICalibrationTransformatorHPC>(chain);
#pragma once

#include <utility>

#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/CCO/ICalibrationTransformatorDecorator.h"
#include "Tavix/QMF/CQMFPtr.h"

namespace Tavix::CCO::Utilities::detail {

using ChainLevel = QMF::CQMFPtr<ICalibrationTransformator>;

/// The outermost level of the chain that starts at `level` and implements `Kind`, as a new
/// reference; null when no level does, or when `level` is null.
///
/// The kind test comes before the decorator test at every level, so a level of the kind (which
/// is a decorator as well) is returned, never passed through. Each level above the result has its
/// GetDecoratedTransformator called exactly once; the chain is not changed. The by-value `level`
/// is the walking variable, so every reference taken on the way is dropped as the walk moves on
/// or unwinds. Exceptions of GetDecoratedTransformator pass through. Chains must be acyclic.
template <class Kind>
QMF::CQMFPtr<Kind> FindOutermost(ChainLevel level) {
  for (;;) {
    QMF::CQMFDynPtr<Kind> match(level);
    if (match) return QMF::CQMFPtr<Kind>(std::move(match));
    QMF::CQMFDynPtr<ICalibrationTransformatorDecorator> decorator(level);
    if (!decorator) return nullptr;
    level = decorator->GetDecoratedTransformator();
  }
}

namespace internal {

/// What `level` wraps, or null when it is no decorator: a level of the kind looked for is always a
/// decorator by contract, but a broken one must not be dereferenced.
inline ChainLevel WrappedBy(const ChainLevel& level) {
  QMF::CQMFDynPtr<ICalibrationTransformatorDecorator> decorator(level);
  return decorator ? decorator->GetDecoratedTransformator() : nullptr;
}

}  // namespace internal

/// The chain that starts at `transformator` without its outermost level of `Kind`.
///
/// - `transformator` itself of the kind: the result is what it wraps, and nothing is changed (it
///   still wraps its inner transformator; holders of it see the old chain).
/// - A level of the kind deeper in: the decorator directly above it is made to wrap what that
///   level wraps, in place, so every holder of the chain sees the shorter chain; the result is
///   `transformator`. Deeper levels of the kind stay. The spliced-out level is not changed.
/// - No level of the kind (or a null `transformator`): the result is `transformator`, unchanged.
///
/// A level of the kind that is no decorator (a broken object) counts as wrapping nothing, like the
/// end of a chain: removing it gives null, or leaves the decorator above it wrapping null.
/// Exceptions of the decorator calls pass through with every reference of the walk dropped.
template <class Kind>
ChainLevel RemoveOutermost(ChainLevel transformator) {
  if (QMF::CQMFDynPtr<Kind>(transformator)) return internal::WrappedBy(transformator);
  QMF::CQMFDynPtr<ICalibrationTransformatorDecorator> parent(transformator);
  while (parent) {
    ChainLevel current = parent->GetDecoratedTransformator();
    if (QMF::CQMFDynPtr<Kind>(current)) {
      parent->SetDecoratedTransformator(internal::WrappedBy(current));
      return transformator;
    }
    parent = QMF::CQMFDynPtr<ICalibrationTransformatorDecorator>(current);
  }
  return transformator;
}

}  // namespace Tavix::CCO::Utilities::detail
