// CalibrationUtilities: the component behind ICalibrationUtilities.
#pragma once

#include "Tavix/CCO/ICalibrationUtilities.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::CCO::Utilities {

/// Stateless: every operation works on its arguments alone, so one object may serve any number
/// of threads at once. Operations that build on another operation call it through this object's
/// own ICalibrationUtilities, so that a derived class overriding the callee changes the caller.
/// The operations are defined in the files of their area: InnermostTransformator.cpp,
/// MassErrorStatistics.cpp, RawBoundsOperations.cpp, IndexBoundsOperations.cpp and
/// HPCOperations.cpp; creation and type record in framework/ComponentRegistration.cpp.
class CalibrationUtilities : public QMF::CQMF, public virtual ICalibrationUtilities {
 public:
  CalibrationUtilities();
  CalibrationUtilities(const CalibrationUtilities& other);
  ~CalibrationUtilities() override;

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  static QMF::CQMFPtr<QMF::IObject> CreateObject();

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  TransformatorPtr GetInnermostTransformator(TransformatorPtr transformator) override;
  void GetMassErrorsPpm(TransformatorPtr transformator, const std::vector<double>& rawValues,
                        const std::vector<double>& referenceMasses,
                        std::vector<double>& errorsPpm) override;
  double GetMassErrorPpm(TransformatorPtr transformator, double rawValue,
                         double referenceMass) override;
  double GetMassErrorStdDev(TransformatorPtr transformator, const std::vector<double>& rawValues,
                            const std::vector<double>& referenceMasses) override;
  double GetMassErrorStdDevPpmUnbiased(TransformatorPtr transformator,
                                       const std::vector<double>& rawValues,
                                       const std::vector<double>& referenceMasses,
                                       std::uint32_t degreesOfFreedomUsed) override;
  double GetMassErrorStdDevPpm(TransformatorPtr transformator,
                               const std::vector<double>& rawValues,
                               const std::vector<double>& referenceMasses) override;
  TransformatorPtr SetRawBounds(TransformatorPtr transformator, double lower,
                                double upper) override;
  TransformatorPtr RemoveRawBoundsChecker(TransformatorPtr transformator) override;
  _Bool GetRawBounds(TransformatorPtr transformator, double& lower, double& upper) override;
  _Bool HasRawBoundsChecker(TransformatorPtr transformator) override;
  QMF::CQMFPtr<ICalibrationTransformatorRawBoundsChecker> FindRawBoundsChecker(
      TransformatorPtr transformator) override;
  TransformatorPtr SetIndexBounds(TransformatorPtr transformator, std::int32_t lower,
                                  std::int32_t upper) override;
  TransformatorPtr SetIndexBoundsReal64(TransformatorPtr transformator, double lower,
                                        double upper) override;
  _Bool GetIndexBounds(TransformatorPtr transformator, std::int32_t& lower,
                       std::int32_t& upper) override;
  _Bool GetIndexBoundsReal64(TransformatorPtr transformator, double& lower,
                             double& upper) override;
  TransformatorPtr RemoveIndexBoundsChecker(TransformatorPtr transformator) override;
  _Bool HasIndexBoundsChecker(TransformatorPtr transformator) override;
  QMF::CQMFPtr<ICalibrationTransformatorIndexBoundsChecker> FindIndexBoundsChecker(
      TransformatorPtr transformator) override;
  _Bool HasTransformatorHPC(TransformatorPtr transformator) override;
  QMF::CQMFPtr<ICalibrationTransformatorHPC> FindTransformatorHPC(
      TransformatorPtr transformator) override;
  TransformatorPtr RemoveTransformatorHPC(TransformatorPtr transformator) override;
};

}  // namespace Tavix::CCO::Utilities
