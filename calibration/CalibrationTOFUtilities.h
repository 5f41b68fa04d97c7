// CalibrationTOFUtilities: the component behind ICalibrationTOFUtilities.
#pragma once

#include "Tavix/CCO/ICalibrationTOFUtilities.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::CCO::Utilities {

/// Stateless: one object may serve any number of threads at once. The operations are defined in
/// CalibrationTOFUtilitiesImpl.cpp; creation and type record in framework/ComponentRegistration.cpp.
class CalibrationTOFUtilities : public QMF::CQMF, public virtual ICalibrationTOFUtilities {
 public:
  CalibrationTOFUtilities();
  CalibrationTOFUtilities(const CalibrationTOFUtilities& other);
  ~CalibrationTOFUtilities() override;

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  static QMF::CQMFPtr<QMF::IObject> CreateObject();

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  // Computes 1e12 / value through the same helper as ScaledReciprocalB, so both give equal
  // results: 4e6 yields 250000. Zero is not refused; under IEEE arithmetic it yields an infinity.
  double ScaledReciprocalA(double value) override;
  double ScaledReciprocalB(double value) override;
  // The number of constants picks the law: five require a TOF2 constants object. That check
  // precedes the first read, so a null transformator or another kind throws with all outputs
  // untouched.
  void GetMainCalibConstants(TransformatorPtr transformator, double& constant1, double& constant2,
                             double& constant3, double& constant4, double& constant5) override;
  // Requires the TOF1 constants interface; a TOF2 function is not read partially through this
  // overload unless its constants object also implements that interface.
  void GetMainCalibConstants(TransformatorPtr transformator, double& constant1, double& constant2,
                             double& constant3) override;
  // A null or non-TOF2 transformator throws before the first setter runs, so no constant changes.
  void SetMainCalibConstants(TransformatorPtr transformator, double constant1, double constant2,
                             double constant3, double constant4, double constant5) override;
  void SetMainCalibConstants(TransformatorPtr transformator, double constant1, double constant2,
                             double constant3) override;
};

}  // namespace Tavix::CCO::Utilities
