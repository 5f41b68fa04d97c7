// The calibration-constants interfaces of calibration functions: the common base and the TOF1 and
// TOF2 constant sets.
//
//   CQMFDynPtr<ICalibrationConstantsFunctionalTOF1> tof1(transformator->GetCalibrationConstants());
//   if (tof1) tof1->SetConstant2(5000.0);  // the function changes at once
#pragma once

#include "Tavix/CCO/Export.h"
#include "Tavix/QMF/IObject.h"

namespace Tavix::CCO {

/// The constants object of a calibration function. It declares nothing; its kind is told by
/// cross-casting to one of the interfaces below. Constants objects are shared with the function
/// that owns them: setting a constant changes the function's conversions at once.
class TAVIX_CCO_API ICalibrationConstantsFunctional : public virtual QMF::IObject {
 public:
  ~ICalibrationConstantsFunctional() override;
};

/// Constants 1 to 3 of the TOF1 law t = c1 + c2·√m + c3·m (and of the TOF2 law).
class TAVIX_CCO_API ICalibrationConstantsFunctionalTOF1
    : public virtual ICalibrationConstantsFunctional {
 public:
  virtual double GetConstant1() = 0;
  virtual void SetConstant1(const double& value) = 0;
  virtual double GetConstant2() = 0;
  virtual void SetConstant2(const double& value) = 0;
  virtual double GetConstant3() = 0;
  virtual void SetConstant3(const double& value) = 0;
  ~ICalibrationConstantsFunctionalTOF1() override;
};

/// Constant 5 of the TOF2 law, the m² term.
class TAVIX_CCO_API ICalibrationConstantsFunctionalConstant5
    : public virtual ICalibrationConstantsFunctional {
 public:
  virtual double GetConstant5() = 0;
  virtual void SetConstant5(const double& value) = 0;
  ~ICalibrationConstantsFunctionalConstant5() override;
};

/// Constants 1 to 5 of the TOF2 law t = c1 + c2·√m + c3·m + c4·m^1.5 + c5·m²: constants 1 to 3
/// as for TOF1, constant 4 of its own and constant 5 from the further interface.
class TAVIX_CCO_API ICalibrationConstantsFunctionalTOF2
    : public virtual ICalibrationConstantsFunctionalTOF1,
      public virtual ICalibrationConstantsFunctionalConstant5 {
 public:
  virtual double GetConstant4() = 0;
  virtual void SetConstant4(const double& value) = 0;
  ~ICalibrationConstantsFunctionalTOF2() override;
};

}  // namespace Tavix::CCO
