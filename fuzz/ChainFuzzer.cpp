// Fuzz target for the chain operations of CalibrationUtilities: every input builds a chain of
// fake decorators, checkers and HPC transformators (one of them may throw when asked for its
// inner level) and runs a sequence of operations on it. A simple model of the chain (a list of
// levels) predicts each result, each exception and the chain afterwards; the live objects must
// be exactly the model's levels after every operation.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "calibration/CalibrationUtilities.h"
#include "hardening/HardeningFakes.h"
#include "support/FakeChain.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFDynPtr;
using QMF::CQMFPtr;
using TransformatorPtr = CQMFPtr<CCO::ICalibrationTransformator>;

// Longest chain an input builds, and most operations it runs: enough for every splice position
// and for a checker created on top of a long chain.
constexpr std::size_t kMaxLevels = 8;
constexpr int kMaxOperations = 64;
// Outputs are preset to this before a read, so that an output that must stay unwritten is seen.
constexpr double kUntouched = -12345.5;
constexpr std::int32_t kUntouchedInt = -12345;

/// The kinds of level; 'D' is a plain decorator.
constexpr char kDecorator = 'D';
constexpr char kRawChecker = 'R';
constexpr char kIndexChecker = 'I';
constexpr char kHPC = 'H';
constexpr char kKinds[] = {kDecorator, kRawChecker, kIndexChecker, kHPC};
/// The kinds that the component finds and removes.
constexpr char kFoundKinds[] = {kRawChecker, kIndexChecker, kHPC};

// How an input picks its chain: about one chain in kThrowingChainOneIn has a level that throws
// when asked for its inner level, one in kNullEndOneIn ends in null instead of a plain
// transformator, and checkers start with bounds [level, level + kInitialBoundSpan].
constexpr std::size_t kThrowingChainOneIn = 4;
constexpr std::uint8_t kNullEndOneIn = 8;
constexpr double kInitialBoundSpan = 100.0;

// The operation an input byte picks: 0 the innermost walk; then the five bounds operations of a
// checker kind (find, remove, get, set, set once more: setting takes more shapes) for raw-bounds
// and then index-bounds checkers; then find or remove of each kind the component finds.
constexpr int kBoundsOperationCount = 5;
constexpr int kOperationCount =
    1 + 2 * kBoundsOperationCount + 2 * static_cast<int>(std::size(kFoundKinds));

/// Reads the input as the source of every choice; past its end every value is zero.
class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool Empty() const { return m_offset >= m_size; }
  std::uint8_t Byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }
  template <class T>
  T Value() {
    T value{};
    unsigned char bytes[sizeof(T)] = {};
    for (unsigned char& b : bytes) b = Byte();
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_offset = 0;
};

struct Level {
  char kind;
  CQMFPtr<FakeDecorator> object;  // the test's own reference
  bool throwsOnGetDecorated;
};

/// The model: the levels from the outside in, and what ends the chain.
struct Model {
  std::vector<Level> levels;
  CQMFPtr<FakeTransformator> plain;  // null: the innermost level wraps null

  TransformatorPtr Head() const {
    if (!levels.empty()) return TransformatorPtr(levels.front().object);
    return plain ? TransformatorPtr(plain) : nullptr;
  }
  /// The level below index `i` as a transformator (the plain one, or null, below the last).
  TransformatorPtr Below(std::size_t i) const {
    if (i + 1 < levels.size()) return TransformatorPtr(levels[i + 1].object);
    return plain ? TransformatorPtr(plain) : nullptr;
  }
  /// Index of the outermost level of `kind`, or levels.size() for none.
  std::size_t First(char kind) const {
    std::size_t i = 0;
    while (i < levels.size() && levels[i].kind != kind) ++i;
    return i;
  }
  /// Whether a walk asks levels [0, end) for their inner level and meets one that throws.
  bool WalkThrows(std::size_t end) const {
    for (std::size_t i = 0; i < end && i < levels.size(); ++i) {
      if (levels[i].throwsOnGetDecorated) return true;
    }
    return false;
  }
  /// The search for `kind` asks every level above the first of that kind (all, if none).
  bool FindThrows(char kind) const { return WalkThrows(First(kind)); }
  /// The splice asks every level down to the first of `kind`, that one included.
  bool RemoveThrows(char kind) const { return WalkThrows(First(kind) + 1); }
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "chain fuzz: %s\n", what.c_str());
  std::abort();
}

bool SameValue(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

template <class A, class B>
bool Same(const CQMFPtr<A>& a, const CQMFPtr<B>& b) {
  return a.GetBaseAddress() == b.GetBaseAddress();
}

FakeBounds* BoundsOf(FakeDecorator* decorator) {
  if (auto* raw = dynamic_cast<FakeRawBoundsChecker*>(decorator)) return &raw->bounds;
  if (auto* index = dynamic_cast<FakeIndexBoundsChecker*>(decorator)) {
    return &index->bounds;
  }
  return nullptr;
}

/// The bounds of an index checker as GetIndexBounds reads them: truncated toward zero,
/// saturated at the ends of the int range, NaN as 0.
std::int32_t TruncatedBound(double bound) {
  using Limits = std::numeric_limits<std::int32_t>;
  if (std::isnan(bound)) return 0;
  if (bound >= static_cast<double>(Limits::max()) + 1.0) return Limits::max();
  if (bound <= static_cast<double>(Limits::min()) - 1.0) return Limits::min();
  return static_cast<std::int32_t>(bound);
}

/// Expects the real chain, read through the fakes' own fields, to be the model's after the
/// operation numbered `operation` (-1: after building).
void ExpectChainIsModel(const Model& model, int operation) {
  TransformatorPtr current = model.Head();
  std::size_t i = 0;
  for (; i < model.levels.size() && Same(current, model.levels[i].object); ++i) {
    current = model.levels[i].object->decorated;
  }
  if (i < model.levels.size() || !Same(current, model.plain)) {
    Fail("after operation " + std::to_string(operation) +
         ": the chain differs from the model at level " + std::to_string(i));
  }
}

/// Adds a level of `kind` around `inner`, with bounds from the choices.
Level MakeLevel(char kind, TransformatorPtr inner, bool throwsOnGetDecorated) {
  CQMFPtr<FakeDecorator> object;
  switch (kind) {
    case kRawChecker:
      object = MakeFake<FakeRawBoundsChecker>(std::move(inner));
      break;
    case kIndexChecker:
      object = MakeFake<FakeIndexBoundsChecker>(std::move(inner));
      break;
    case kHPC:
      object = MakeFake<FakeHPC>(std::move(inner));
      break;
    default:
      object = MakeFake<FakeDecorator>(std::move(inner));
  }
  object->throwOnGetDecorated = throwsOnGetDecorated;
  return Level{kind, object, throwsOnGetDecorated};
}

Model BuildModel(Choices& choices) {
  Model model;
  const std::size_t count = choices.Byte() % (kMaxLevels + 1);
  // Level `throwing` throws when asked for its inner level (none when it is past the chain).
  const std::size_t throwing = choices.Byte() % (kThrowingChainOneIn * (count + 1));
  if (choices.Byte() % kNullEndOneIn != 0) model.plain = MakeFake<FakeTransformator>();
  std::vector<char> kinds;
  for (std::size_t i = 0; i < count; ++i)
    kinds.push_back(kKinds[choices.Byte() % std::size(kKinds)]);
  for (std::size_t i = count; i-- > 0;) {
    TransformatorPtr inner = model.levels.empty()
                                 ? (model.plain ? TransformatorPtr(model.plain) : nullptr)
                                 : TransformatorPtr(model.levels.front().object);
    Level level = MakeLevel(kinds[i], inner, i == throwing);
    if (FakeBounds* bounds = BoundsOf(level.object.Get())) {
      bounds->lower = static_cast<double>(i);
      bounds->upper = static_cast<double>(i) + kInitialBoundSpan;
    }
    model.levels.insert(model.levels.begin(), level);
  }
  return model;
}

/// The operations on one kind of checker; the index kind also has an int form of its bounds.
struct CheckerOperations {
  char kind;
  bool raw;
};

/// Runs `call`, which must throw a framework exception exactly when `expectThrow`.
template <class Call>
bool Run(const std::string& step, bool expectThrow, Call call) {
  bool threw = false;
  try {
    call();
  } catch (const CQMFPtr<QMF::IException>&) {
    threw = true;
  }
  if (threw != expectThrow) Fail(step + (threw ? ": threw" : ": did not throw"));
  return !threw;
}

class ChainRun {
 public:
  ChainRun(CCO::ICalibrationUtilities& utilities, Model model)
      : m_utilities(utilities), m_model(std::move(model)) {}

  void Step(Choices& choices) {
    const int operation = choices.Byte() % kOperationCount;
    if (operation == 0) {
      Innermost();
    } else if (operation <= 2 * kBoundsOperationCount) {
      const bool raw = operation <= kBoundsOperationCount;
      BoundsOperation(
          raw ? CheckerOperations{kRawChecker, true} : CheckerOperations{kIndexChecker, false},
          (operation - 1) % kBoundsOperationCount, choices);
    } else {
      const int kindOperation = operation - 1 - 2 * kBoundsOperationCount;
      KindOperation(kFoundKinds[kindOperation / 2], kindOperation % 2 == 1);
    }
  }

  const Model& model() const { return m_model; }

 private:
  void Innermost() {
    const std::string step = "Innermost";  // short enough to stay in the string itself
    TransformatorPtr result;
    if (Run(step, m_model.WalkThrows(m_model.levels.size()),
            [&] { result = m_utilities.GetInnermostTransformator(m_model.Head()); })) {
      if (!Same(result, m_model.plain)) Fail(step + ": wrong innermost level");
    }
  }

  /// Find, Has or Remove of `kind` (raw checker, index checker or HPC transformator).
  void KindOperation(char kind, bool remove) {
    const std::string step = std::string(remove ? "Remove " : "Find/Has ") + kind;
    const std::size_t first = m_model.First(kind);
    const bool present = first < m_model.levels.size();
    if (!remove) {
      CQMFPtr<QMF::IObject> found;
      bool has = false;
      const bool threw = !Run(step, m_model.FindThrows(kind), [&] {
        const TransformatorPtr head = m_model.Head();
        if (kind == kHPC) {
          found = CQMFPtr<QMF::IObject>(m_utilities.FindTransformatorHPC(head));
          has = static_cast<bool>(m_utilities.HasTransformatorHPC(head));
        } else if (kind == kIndexChecker) {
          found = CQMFPtr<QMF::IObject>(m_utilities.FindIndexBoundsChecker(head));
          has = static_cast<bool>(m_utilities.HasIndexBoundsChecker(head));
        } else {
          found = CQMFPtr<QMF::IObject>(m_utilities.FindRawBoundsChecker(head));
          has = static_cast<bool>(m_utilities.HasRawBoundsChecker(head));
        }
      });
      if (threw) return;
      if (has != present) Fail(step + ": wrong Has");
      if (present ? !Same(found, m_model.levels[first].object) : static_cast<bool>(found)) {
        Fail(step + ": wrong level found");
      }
      return;
    }
    TransformatorPtr result;
    if (!Run(step, m_model.RemoveThrows(kind), [&] {
          const TransformatorPtr head = m_model.Head();
          result = kind == kHPC            ? m_utilities.RemoveTransformatorHPC(head)
                   : kind == kIndexChecker ? m_utilities.RemoveIndexBoundsChecker(head)
                                           : m_utilities.RemoveRawBoundsChecker(head);
        })) {
      return;
    }
    // An outermost checker is dropped by taking what it wraps; one further in is spliced out.
    const TransformatorPtr expected = present && first == 0 ? m_model.Below(0) : m_model.Head();
    if (!Same(result, expected)) Fail(step + ": wrong result");
    if (present) m_model.levels.erase(m_model.levels.begin() + static_cast<std::ptrdiff_t>(first));
  }

  /// Find, Has, Get, Set or Remove through the bounds operations of a checker kind; `which`
  /// picks one of five.
  void BoundsOperation(CheckerOperations ops, int which, Choices& choices) {
    switch (which) {
      case 0:
        KindOperation(ops.kind, false);
        return;
      case 1:
        KindOperation(ops.kind, true);
        return;
      case 2:
        GetBounds(ops, choices.Byte() % 2 == 0);  // int or double form
        return;
      default:
        SetBounds(ops, choices, choices.Byte() % 2 == 0);  // int or double form
    }
  }

  void GetBounds(CheckerOperations ops, bool intForm) {
    const std::string step = std::string("Get bounds of ") + ops.kind;
    const std::size_t first = m_model.First(ops.kind);
    const bool present = first < m_model.levels.size();
    double lower = kUntouched;
    double upper = kUntouched;
    std::int32_t lowerInt = kUntouchedInt;
    std::int32_t upperInt = kUntouchedInt;
    bool found = false;
    if (!Run(step, m_model.FindThrows(ops.kind), [&] {
          const TransformatorPtr head = m_model.Head();
          if (ops.raw) {
            found = static_cast<bool>(m_utilities.GetRawBounds(head, lower, upper));
          } else if (intForm) {
            found = static_cast<bool>(m_utilities.GetIndexBounds(head, lowerInt, upperInt));
          } else {
            found = static_cast<bool>(m_utilities.GetIndexBoundsReal64(head, lower, upper));
          }
        })) {
      return;
    }
    if (found != present) Fail(step + ": wrong result");
    if (!present) {
      if (lower != kUntouched || upper != kUntouched || lowerInt != kUntouchedInt ||
          upperInt != kUntouchedInt) {
        Fail(step + ": wrote its outputs without a checker");
      }
      return;
    }
    const FakeBounds& bounds = *BoundsOf(m_model.levels[first].object.Get());
    const bool right =
        ops.raw || !intForm
            ? SameValue(lower, bounds.lower) && SameValue(upper, bounds.upper)
            : lowerInt == TruncatedBound(bounds.lower) && upperInt == TruncatedBound(bounds.upper);
    if (!right) Fail(step + ": wrong bounds");
  }

  void SetBounds(CheckerOperations ops, Choices& choices, bool intForm) {
    const std::string step = std::string("Set bounds of ") + ops.kind;
    double lower = 0.0;
    double upper = 0.0;
    std::int32_t lowerInt = 0;
    std::int32_t upperInt = 0;
    if (!ops.raw && intForm) {
      lowerInt = choices.Value<std::int32_t>();
      upperInt = choices.Value<std::int32_t>();
      lower = lowerInt;
      upper = upperInt;
    } else {
      lower = choices.Value<double>();
      upper = choices.Value<double>();
    }
    const std::size_t first = m_model.First(ops.kind);
    const bool present = first < m_model.levels.size();
    TransformatorPtr result;
    if (!Run(step, m_model.FindThrows(ops.kind), [&] {
          const TransformatorPtr head = m_model.Head();
          result = ops.raw   ? m_utilities.SetRawBounds(head, lower, upper)
                   : intForm ? m_utilities.SetIndexBounds(head, lowerInt, upperInt)
                             : m_utilities.SetIndexBoundsReal64(head, lower, upper);
        })) {
      return;
    }
    if (present) {
      // Changed in place: the result is the checker itself, wherever it stands.
      if (!Same(result, m_model.levels[first].object)) Fail(step + ": not the found checker");
    } else {
      // A new checker around the whole chain, from the framework: the new head.
      const CQMFDynPtr<FakeDecorator> created(result);
      if (!created || BoundsOf(created.Get()) == nullptr) {
        Fail(step + ": no new checker");
      }
      const bool rightKind = ops.raw
                                 ? dynamic_cast<FakeRawBoundsChecker*>(created.Get()) != nullptr
                                 : dynamic_cast<FakeIndexBoundsChecker*>(created.Get()) != nullptr;
      if (!rightKind || !Same(created->decorated, m_model.Head())) {
        Fail(step + ": the new checker does not wrap the chain");
      }
      m_model.levels.insert(m_model.levels.begin(), Level{ops.kind, created, false});
    }
    const FakeBounds& bounds = *BoundsOf(m_model.levels[present ? first : 0].object.Get());
    if (!SameValue(bounds.lower, lower) || !SameValue(bounds.upper, upper)) {
      Fail(step + ": bounds not set");
    }
  }

  CCO::ICalibrationUtilities& m_utilities;
  Model m_model;
};

struct Fixture {
  FakeCheckerFactoryRegistration checkerFactory;
  CQMFPtr<CCO::ICalibrationUtilities> utilities{
      CCO::Utilities::CalibrationUtilities::CreateObject()};
};

/// Runs one input: builds its chain, runs its operations and checks each against the model.
void RunInput(const std::uint8_t* data, std::size_t size) {
  // Built once for the whole run; counted before every input's baseline.
  static Fixture* fixture = new Fixture;
  const std::size_t liveBefore = QMF::GetLiveObjectCount();
  {
    Choices choices(data, size);
    ChainRun run(*fixture->utilities, BuildModel(choices));
    ExpectChainIsModel(run.model(), -1);
    for (int i = 0; i < kMaxOperations && !choices.Empty(); ++i) {
      run.Step(choices);
      ExpectChainIsModel(run.model(), i);
      const std::size_t expectedLive =
          liveBefore + run.model().levels.size() + (run.model().plain ? 1 : 0);
      if (QMF::GetLiveObjectCount() != expectedLive) {
        Fail("after operation " + std::to_string(i) + ": " +
             std::to_string(QMF::GetLiveObjectCount() - liveBefore) + " objects alive, " +
             std::to_string(expectedLive - liveBefore) + " in the chain");
      }
    }
  }
  if (QMF::GetLiveObjectCount() != liveBefore) Fail("objects left alive");
}

}  // namespace
}  // namespace Tavix::Testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tavix::Testing::RunInput(data, size);
  return 0;
}
