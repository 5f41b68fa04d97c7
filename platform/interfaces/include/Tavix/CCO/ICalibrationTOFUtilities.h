// ICalibrationTOFUtilities: reading and replacing the main constants of TOF1 and TOF2
// calibration functions.
//
//   double c1, c2, c3;
//   tofUtilities->GetMainCalibConstants(transformator, c1, c2, c3);  // TOF1: three constants
#pragma once

#include "Tavix/CCO/Export.h"
#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/QMF/CQMFPtr.h"

namespace Tavix::CCO {

/// Three constants mean TOF1, five mean TOF2. A transformator whose constants object is not of
/// the kind asked for gets the framework's "ObjectInvalid1" exception before anything is read or
/// written. Stateless: calls may run concurrently on one object.
class TAVIX_CCO_API ICalibrationTOFUtilities : public virtual QMF::IObject {
 public:
  using TransformatorPtr = QMF::CQMFPtr<ICalibrationTransformator>;

  /// 1e12 / value, unchecked: zero gives an infinity, NaN gives NaN.
  virtual double ScaledReciprocalA(double value) = 0;
  /// The same computation as ScaledReciprocalA.
  virtual double ScaledReciprocalB(double value) = 0;
  virtual void GetMainCalibConstants(TransformatorPtr transformator, double& constant1,
                                     double& constant2, double& constant3, double& constant4,
                                     double& constant5) = 0;
  virtual void GetMainCalibConstants(TransformatorPtr transformator, double& constant1,
                                     double& constant2, double& constant3) = 0;
  virtual void SetMainCalibConstants(TransformatorPtr transformator, double constant1,
                                     double constant2, double constant3, double constant4,
                                     double constant5) = 0;
  virtual void SetMainCalibConstants(TransformatorPtr transformator, double constant1,
                                     double constant2, double constant3) = 0;

  ICalibrationTOFUtilities();
  ICalibrationTOFUtilities(const ICalibrationTOFUtilities& other);
  ~ICalibrationTOFUtilities() override;
};

}  // namespace Tavix::CCO
