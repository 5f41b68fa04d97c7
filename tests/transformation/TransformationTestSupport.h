// The fixture of the reference-component tests, which loads the module once, and helpers to
// create its objects and to catch framework exceptions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "support/CatchException.h"
#include "support/LiveObjectTest.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {

/// Loads Tavix.CCO.Transformation before the suite's first test: the loaded module's factory
/// stays registered for the process, so it is not counted as an object the tests leave alive.
class TransformationTest : public LiveObjectTest {
 protected:
  static void SetUpTestSuite() { QMF::LoadModule(kTransformationModulePath); }
};

/// A new object of the module's class `classId` made from boxed `args`, seen through I (null
/// when it lacks I).
template <class I, class... Args>
QMF::CQMFPtr<I> CreateComponent(const QMF_GUID& classId, const Args&... args) {
  return QMF::CQMFPtr<I>(
      QMF::CreateQMFObjectWithArgs(classId, static_cast<std::int32_t>(sizeof...(Args)), args...));
}

inline QMF::CQMFPtr<CCO::ICalibrationTransformator> CreateTOF1Function(double c1, double c2,
                                                                       double c3) {
  return CreateComponent<CCO::ICalibrationTransformator>(
      CCO::TOF1CalibrationFunctionClassId(), QMF::Real64::Create(c1), QMF::Real64::Create(c2),
      QMF::Real64::Create(c3));
}

inline QMF::CQMFPtr<CCO::ICalibrationTransformator> CreateTOF2Function(double c1, double c2,
                                                                       double c3, double c4,
                                                                       double c5) {
  return CreateComponent<CCO::ICalibrationTransformator>(
      CCO::TOF2CalibrationFunctionClassId(), QMF::Real64::Create(c1), QMF::Real64::Create(c2),
      QMF::Real64::Create(c3), QMF::Real64::Create(c4), QMF::Real64::Create(c5));
}

/// Distance of `actual` from `expected` in units of the last place of `expected` (a normal,
/// non-zero double).
inline double UlpsFrom(double actual, double expected) {
  const double ulp =
      std::ldexp(1.0, std::ilogb(expected) - std::numeric_limits<double>::digits + 1);
  return std::fabs(actual - expected) / ulp;
}

}  // namespace Tavix::Testing
