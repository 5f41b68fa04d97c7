// The module's entry: GetClassFactory, the only symbol it exports.
#include "HPCTransformator.h"
#include "IndexBoundsChecker.h"
#include "MzPassThroughFunction.h"
#include "PlainDecorator.h"
#include "RawBoundsChecker.h"
#include "TOF1CalibrationFunction.h"
#include "TOF1Constants.h"
#include "TOF2CalibrationFunction.h"
#include "TOF2Constants.h"
#include "Tavix/QMF/TypeListFactory.h"

/// A new heap pointer holding the only reference to a new factory of the module's nine
/// component types; the caller deletes the pointer (its deleting destructor is this module's).
/// Every call makes a new factory.
extern "C" TAVIX_QMF_DLL_EXPORT Tavix::QMF::CQMFPtr<Tavix::QMF::IObject>* GetClassFactory() {
  namespace Transformation = Tavix::CCO::Transformation;
  const Tavix::QMF::CQMFPtr<Tavix::QMF::IObjectFactory> factory =
      Tavix::QMF::Factory::CreateTypeListFactory({
          Transformation::TOF1CalibrationFunction::GetStaticType(),
          Transformation::TOF2CalibrationFunction::GetStaticType(),
          Transformation::TOF1Constants::GetStaticType(),
          Transformation::TOF2Constants::GetStaticType(),
          Transformation::RawBoundsChecker::GetStaticType(),
          Transformation::IndexBoundsChecker::GetStaticType(),
          Transformation::HPCTransformator::GetStaticType(),
          Transformation::PlainDecorator::GetStaticType(),
          Transformation::MzPassThroughFunction::GetStaticType(),
      });
  return new Tavix::QMF::CQMFPtr<Tavix::QMF::IObject>(factory);
}
