// TOF2Constants: the five constants of a TOF2 calibration function.
#pragma once

#include <vector>

#include "SharedReal.h"
#include "Tavix/CCO/ICalibrationConstantsFunctional.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::CCO::Transformation {

/// Constants c1 to c5 of t = c1 + c2·√m + c3·m + c4·m^1.5 + c5·m²; implements the TOF2
/// interface, and through it the TOF1 one for c1 to c3 and the constant-5 one. A TOF2 calibration
/// function owns one and hands it out shared; it may also be created alone. Getters and setters
/// may run on any threads at once.
class TOF2Constants : public QMF::CQMF, public virtual ICalibrationConstantsFunctionalTOF2 {
 public:
  TOF2Constants(double c1, double c2, double c3, double c4, double c5);
  TOF2Constants(const TOF2Constants& other) = default;

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  /// From 5 Real64: c1 to c5.
  static QMF::CQMFPtr<QMF::IObject> CreateObject(
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args);

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  double GetConstant1() override { return m_c1.Get(); }
  void SetConstant1(const double& value) override { m_c1.Set(value); }
  double GetConstant2() override { return m_c2.Get(); }
  void SetConstant2(const double& value) override { m_c2.Set(value); }
  double GetConstant3() override { return m_c3.Get(); }
  void SetConstant3(const double& value) override { m_c3.Set(value); }
  double GetConstant4() override { return m_c4.Get(); }
  void SetConstant4(const double& value) override { m_c4.Set(value); }
  double GetConstant5() override { return m_c5.Get(); }
  void SetConstant5(const double& value) override { m_c5.Set(value); }

 private:
  SharedReal m_c1;
  SharedReal m_c2;
  SharedReal m_c3;
  SharedReal m_c4;
  SharedReal m_c5;
};

}  // namespace Tavix::CCO::Transformation
