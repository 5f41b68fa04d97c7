// ICalibrationTransformatorDecorator: a transformator that wraps one inner transformator.
#pragma once

#include "Tavix/CCO/Export.h"
#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/QMF/CQMFPtr.h"

namespace Tavix::CCO {

/// Decorators form chains, outermost first; a null inner transformator ends a chain. Every
/// decorator is also an ICalibrationTransformator, reached by cross-cast.
class TAVIX_CCO_API ICalibrationTransformatorDecorator : public virtual QMF::IObject {
 public:
  /// The wrapped transformator, a new reference; may be null.
  virtual QMF::CQMFPtr<ICalibrationTransformator> GetDecoratedTransformator() = 0;
  /// Replaces the wrapped transformator in place: every holder of the chain sees it. Nothing
  /// checks that the chain stays acyclic: a decorator given itself, or a transformator that wraps
  /// it, makes the chain a cycle, and no walk down the chain then ends: the utilities' searches and
  /// splices loop, and a conversion through the chain recurses until the stack overflows. The
  /// objects of a cycle also hold references to each other and are never destroyed.
  virtual void SetDecoratedTransformator(
      const QMF::CQMFPtr<ICalibrationTransformator>& transformator) = 0;
  ~ICalibrationTransformatorDecorator() override;
};

}  // namespace Tavix::CCO
