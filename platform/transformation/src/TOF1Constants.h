// TOF1Constants: the three constants of a TOF1 calibration function.
#pragma once

#include <vector>

#include "SharedReal.h"
#include "Tavix/CCO/ICalibrationConstantsFunctional.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::CCO::Transformation {

/// Constants c1 to c3 of t = c1 + c2·√m + c3·m; implements the TOF1 interface only. A TOF1
/// calibration function owns one and hands it out shared; it may also be created alone.
/// Getters and setters may run on any threads at once.
class TOF1Constants : public QMF::CQMF, public virtual ICalibrationConstantsFunctionalTOF1 {
 public:
  TOF1Constants(double c1, double c2, double c3);
  TOF1Constants(const TOF1Constants& other) = default;

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  /// From 3 Real64: c1, c2, c3.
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

 private:
  SharedReal m_c1;
  SharedReal m_c2;
  SharedReal m_c3;
};

}  // namespace Tavix::CCO::Transformation
