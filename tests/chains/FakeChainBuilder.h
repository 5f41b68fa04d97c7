// Chains of fake transformators built from a short text, read back as text, with the call counts
// and reference counts of their levels.
//
//   FakeChainBuilder chain("DKT", makeKind, makeOther);  // decorator over a K over a plain one
//   utilities->RemoveRawBoundsChecker(chain.Outermost());
//   EXPECT_EQ(chain.Describe(chain.Outermost()), "DT");
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "support/FakeChain.h"

namespace Tavix::Testing {

/// Index of no level: a null pointer.
inline constexpr int kNoLevel = -1;
/// Index of an object that is not a level of the chain (a newly created one, say).
inline constexpr int kNotALevel = -2;

/// Builds the chain described by `description`, outermost level first, one letter a level:
///   'D' a plain FakeDecorator, 'K' a decorator of the kind under test, 'O' a decorator of another
///   kind, 'T' a plain FakeTransformator (it ends the chain), '0' the level above wraps null (it
///   ends the chain). "0" alone describes a null transformator.
/// Every level is held once by the builder and once by the level above it.
class FakeChainBuilder {
 public:
  using TransformatorPtr = QMF::CQMFPtr<CCO::ICalibrationTransformator>;
  using MakeDecorator = std::function<QMF::CQMFPtr<FakeDecorator>(TransformatorPtr inner)>;

  FakeChainBuilder(const std::string& description, const MakeDecorator& makeKind,
                   const MakeDecorator& makeOther);

  /// The outermost level, a new reference; null for "0".
  TransformatorPtr Outermost() const;
  TransformatorPtr Level(int index) const { return m_levels.at(static_cast<std::size_t>(index)); }
  /// The level as the fake decorator it is; throws std::out_of_range for no decorator.
  FakeDecorator& Decorator(int index) const;
  int LevelCount() const { return static_cast<int>(m_levels.size()); }

  /// The index of the level `object` is, kNoLevel for null, kNotALevel for any other object.
  int IndexOf(const QMF::IObject* object) const;
  template <class T>
  int IndexOf(const QMF::CQMFPtr<T>& object) const {
    return IndexOf(static_cast<const QMF::IObject*>(object.Get()));
  }

  /// The chain from `start` inwards, read through the fakes' fields (no call is counted): the
  /// letter of each level, '?' for an object that is not a level, '0' for a null end.
  std::string Describe(const TransformatorPtr& start) const;

  /// GetDecoratedTransformator calls of each level so far, a digit a level, '-' for a level that
  /// is no decorator.
  std::string GetDecoratedCalls() const;
  /// SetDecoratedTransformator calls of each level so far, in the same form.
  std::string SetDecoratedCalls() const;

  /// The reference count of each level.
  std::vector<std::uint32_t> RefCounts() const;
  /// The count each level must have when only the builder and the links of the chain hold it:
  /// one for the builder and one for every level that wraps it.
  std::vector<std::uint32_t> ExpectedRefCounts() const;

 private:
  std::string m_letters;
  std::vector<TransformatorPtr> m_levels;
};

}  // namespace Tavix::Testing
