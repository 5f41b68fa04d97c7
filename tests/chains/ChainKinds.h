// The three kinds of chain level that CalibrationUtilities finds and removes (raw-bounds checker,
// index-bounds checker, HPC transformator), each with its operations, for typed tests; and the
// bounds forms (raw, index as double, index as int) with their set and get operations.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "calibration/CalibrationUtilities.h"
#include "chains/FakeChainBuilder.h"
#include "support/FakeChain.h"

namespace Tavix::Testing {

using TransformatorPtr = CCO::ICalibrationUtilities::TransformatorPtr;

/// A new CalibrationUtilities object, created as the framework creates it.
inline QMF::CQMFPtr<CCO::ICalibrationUtilities> MakeUtilities() {
  return QMF::CQMFPtr<CCO::ICalibrationUtilities>(
      CCO::Utilities::CalibrationUtilities::CreateObject());
}

/// A chain whose 'K' levels are fakes of `Kind` and whose 'O' levels are fakes of its other kind.
template <class Kind>
FakeChainBuilder MakeChain(const std::string& description) {
  return FakeChainBuilder(
      description,
      [](TransformatorPtr inner) {
        return QMF::CQMFPtr<FakeDecorator>(MakeFake<typename Kind::Fake>(std::move(inner)));
      },
      [](TransformatorPtr inner) {
        return QMF::CQMFPtr<FakeDecorator>(MakeFake<typename Kind::OtherFake>(std::move(inner)));
      });
}

struct RawBoundsCheckerKind {
  static constexpr const char* kName = "RawBoundsChecker";
  using Fake = FakeRawBoundsChecker;
  /// Another bounds checker: the two kinds must not be taken for each other.
  using OtherFake = FakeIndexBoundsChecker;
  static QMF_GUID ClassId() { return CCO::RawBoundsCheckerClassId(); }
  static QMF::CQMFPtr<QMF::IObject> Find(CCO::ICalibrationUtilities& u, TransformatorPtr t) {
    return u.FindRawBoundsChecker(std::move(t));
  }
  static bool Has(CCO::ICalibrationUtilities& u, TransformatorPtr t) {
    return u.HasRawBoundsChecker(std::move(t));
  }
  static TransformatorPtr Remove(CCO::ICalibrationUtilities& u, TransformatorPtr t) {
    return u.RemoveRawBoundsChecker(std::move(t));
  }
};

struct IndexBoundsCheckerKind {
  static constexpr const char* kName = "IndexBoundsChecker";
  using Fake = FakeIndexBoundsChecker;
  /// An HPC transformator: a chain holding both is edited one kind at a time.
  using OtherFake = FakeHPC;
  static QMF_GUID ClassId() { return CCO::IndexBoundsCheckerClassId(); }
  static QMF::CQMFPtr<QMF::IObject> Find(CCO::ICalibrationUtilities& u, TransformatorPtr t) {
    return u.FindIndexBoundsChecker(std::move(t));
  }
  static bool Has(CCO::ICalibrationUtilities& u, TransformatorPtr t) {
    return u.HasIndexBoundsChecker(std::move(t));
  }
  static TransformatorPtr Remove(CCO::ICalibrationUtilities& u, TransformatorPtr t) {
    return u.RemoveIndexBoundsChecker(std::move(t));
  }
};

struct HPCKind {
  static constexpr const char* kName = "HPC";
  using Fake = FakeHPC;
  /// An index-bounds checker: an HPC transformator under one is the usual chain.
  using OtherFake = FakeIndexBoundsChecker;
  static QMF::CQMFPtr<QMF::IObject> Find(CCO::ICalibrationUtilities& u, TransformatorPtr t) {
    return u.FindTransformatorHPC(std::move(t));
  }
  static bool Has(CCO::ICalibrationUtilities& u, TransformatorPtr t) {
    return u.HasTransformatorHPC(std::move(t));
  }
  static TransformatorPtr Remove(CCO::ICalibrationUtilities& u, TransformatorPtr t) {
    return u.RemoveTransformatorHPC(std::move(t));
  }
};

/// Raw bounds, set and read as doubles.
struct RawBounds : RawBoundsCheckerKind {
  static constexpr const char* kName = "RawBounds";
  static TransformatorPtr Set(CCO::ICalibrationUtilities& u, TransformatorPtr t, double lower,
                              double upper) {
    return u.SetRawBounds(std::move(t), lower, upper);
  }
  static bool Get(CCO::ICalibrationUtilities& u, TransformatorPtr t, double& lower, double& upper) {
    return u.GetRawBounds(std::move(t), lower, upper);
  }
};

/// Index bounds, set and read as doubles.
struct IndexBoundsReal64 : IndexBoundsCheckerKind {
  static constexpr const char* kName = "IndexBoundsReal64";
  static TransformatorPtr Set(CCO::ICalibrationUtilities& u, TransformatorPtr t, double lower,
                              double upper) {
    return u.SetIndexBoundsReal64(std::move(t), lower, upper);
  }
  static bool Get(CCO::ICalibrationUtilities& u, TransformatorPtr t, double& lower, double& upper) {
    return u.GetIndexBoundsReal64(std::move(t), lower, upper);
  }
};

/// Index bounds, set and read as ints; the tests that share this form with the others use whole
/// values inside the int range only, which pass through int and double exactly.
struct IndexBoundsInt32 : IndexBoundsCheckerKind {
  static constexpr const char* kName = "IndexBoundsInt32";
  static TransformatorPtr Set(CCO::ICalibrationUtilities& u, TransformatorPtr t, double lower,
                              double upper) {
    return u.SetIndexBounds(std::move(t), static_cast<std::int32_t>(lower),
                            static_cast<std::int32_t>(upper));
  }
  // An output the operation does not write keeps the value it came in with; what it wrote before
  // failing is handed back as well.
  static bool Get(CCO::ICalibrationUtilities& u, TransformatorPtr t, double& lower, double& upper) {
    auto lowerInt = static_cast<std::int32_t>(lower);
    auto upperInt = static_cast<std::int32_t>(upper);
    auto handBack = [&] {
      lower = lowerInt;
      upper = upperInt;
    };
    bool found = false;
    try {
      found = u.GetIndexBounds(std::move(t), lowerInt, upperInt);
    } catch (...) {
      handBack();
      throw;
    }
    handBack();
    return found;
  }
};

/// Names typed tests after the kind they run for.
struct KindName {
  template <class Kind>
  static std::string GetName(int) {
    return Kind::kName;
  }
};

using ChainKinds = ::testing::Types<RawBoundsCheckerKind, IndexBoundsCheckerKind, HPCKind>;
using BoundsForms = ::testing::Types<RawBounds, IndexBoundsReal64, IndexBoundsInt32>;

}  // namespace Tavix::Testing
