// ICalibrationUtilities: walking and editing chains of decorating transformators, and mass errors
// in ppm with their deviation figures.
//
//   CQMFPtr<ICalibrationTransformator> checker = utilities->SetRawBounds(chain, 100.0, 2000.0);
//   double ppm = utilities->GetMassErrorStdDevPpm(checker, flightTimes, referenceMasses);
#pragma once

#include <cstdint>
#include <vector>

#include "Tavix/CCO/Export.h"
#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/CCO/ICalibrationTransformatorHPC.h"
#include "Tavix/CCO/ICalibrationTransformatorIndexBoundsChecker.h"
#include "Tavix/CCO/ICalibrationTransformatorRawBoundsChecker.h"
#include "Tavix/QMF/Bool.h"
#include "Tavix/QMF/CQMFPtr.h"

namespace Tavix::CCO {

/// Every operation takes the transformator by value and releases that reference on every way
/// out. Pointer results are new references owned by the caller. Stateless: calls may run
/// concurrently on one object; chains are not locked.
class TAVIX_CCO_API ICalibrationUtilities : public virtual QMF::IObject {
 public:
  using TransformatorPtr = QMF::CQMFPtr<ICalibrationTransformator>;

  // The walk follows GetDecoratedTransformator from link to link, so it ends only if the chain has
  // no cycle. For a bounds checker around an HPC corrector around a plain transformator, the plain
  // one is the innermost.
  virtual TransformatorPtr GetInnermostTransformator(TransformatorPtr transformator) = 0;
  // A ppm error is relative to the reference mass: 500.001 against 500 is off by 0.001 / 500 · 1e6
  // = 2 ppm. Raw values go through the whole chain, so one that a bounds checker refuses ends in
  // an exception.
  virtual void GetMassErrorsPpm(TransformatorPtr transformator,
                                const std::vector<double>& rawValues,
                                const std::vector<double>& referenceMasses,
                                std::vector<double>& errorsPpm) = 0;
  virtual double GetMassErrorPpm(TransformatorPtr transformator, double rawValue,
                                 double referenceMass) = 0;
  virtual double GetMassErrorStdDev(TransformatorPtr transformator,
                                    const std::vector<double>& rawValues,
                                    const std::vector<double>& referenceMasses) = 0;
  // The last parameter is unsigned, so a negative argument wraps: -1 arrives as 4294967295.
  virtual double GetMassErrorStdDevPpmUnbiased(TransformatorPtr transformator,
                                               const std::vector<double>& rawValues,
                                               const std::vector<double>& referenceMasses,
                                               std::uint32_t degreesOfFreedomUsed) = 0;
  virtual double GetMassErrorStdDevPpm(TransformatorPtr transformator,
                                       const std::vector<double>& rawValues,
                                       const std::vector<double>& referenceMasses) = 0;
  // Go on with the returned pointer. Links lead only inward, so a checker put around the chain
  // cannot be reached from the pointer passed in.
  virtual TransformatorPtr SetRawBounds(TransformatorPtr transformator, double lower,
                                        double upper) = 0;
  // When the checker is the outermost link, only the returned pointer leads past it; the caller's
  // old pointer still names the checker itself.
  virtual TransformatorPtr RemoveRawBoundsChecker(TransformatorPtr transformator) = 0;
  // Test the result before using the two outputs, since a chain without a checker has no bounds to
  // give.
  virtual _Bool GetRawBounds(TransformatorPtr transformator, double& lower, double& upper) = 0;
  virtual _Bool HasRawBoundsChecker(TransformatorPtr transformator) = 0;
  // The result is the live link, so setting a bound on it affects every holder of the chain. Its
  // interface does not derive from ICalibrationTransformator; converting through it takes a
  // CQMFDynPtr cross-cast.
  virtual QMF::CQMFPtr<ICalibrationTransformatorRawBoundsChecker> FindRawBoundsChecker(
      TransformatorPtr transformator) = 0;
  // The checker keeps doubles, and a double holds every 32-bit integer exactly, so these bounds
  // lose nothing.
  virtual TransformatorPtr SetIndexBounds(TransformatorPtr transformator, std::int32_t lower,
                                          std::int32_t upper) = 0;
  virtual TransformatorPtr SetIndexBoundsReal64(TransformatorPtr transformator, double lower,
                                                double upper) = 0;
  // A stored bound such as 10.5 or 3e9 has no exact 32-bit value; GetIndexBoundsReal64 has the
  // type to carry it.
  virtual _Bool GetIndexBounds(TransformatorPtr transformator, std::int32_t& lower,
                               std::int32_t& upper) = 0;
  virtual _Bool GetIndexBoundsReal64(TransformatorPtr transformator, double& lower,
                                     double& upper) = 0;
  virtual TransformatorPtr RemoveIndexBoundsChecker(TransformatorPtr transformator) = 0;
  virtual _Bool HasIndexBoundsChecker(TransformatorPtr transformator) = 0;
  virtual QMF::CQMFPtr<ICalibrationTransformatorIndexBoundsChecker> FindIndexBoundsChecker(
      TransformatorPtr transformator) = 0;
  virtual _Bool HasTransformatorHPC(TransformatorPtr transformator) = 0;
  // New coefficients set on the result change later masses for all holders. With 10, 0, 0 a
  // wrapped mass of 1000 becomes 1000 / 1.00001, about 999.990.
  virtual QMF::CQMFPtr<ICalibrationTransformatorHPC> FindTransformatorHPC(
      TransformatorPtr transformator) = 0;
  virtual TransformatorPtr RemoveTransformatorHPC(TransformatorPtr transformator) = 0;

  // Declared because the copy constructor below suppresses the implicit default one, which
  // implementing classes need.
  ICalibrationUtilities();
  ICalibrationUtilities(const ICalibrationUtilities& other);
  ~ICalibrationUtilities() override;
};

}  // namespace Tavix::CCO
