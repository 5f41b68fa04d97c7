// Chains of fake transformators built from a short text, read back as text.
#include "chains/FakeChainBuilder.h"

#include <stdexcept>

#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

// Turns a short text into a live chain of reference-counted fakes, then reports on that chain
// without disturbing it. Construction fixes two parallel lists, outermost level first: the levels
// and their letters. Reading back follows the current links and looks each level up in those
// lists, so a spliced-out level drops out of the text while its counters stay readable.
constexpr char kPlainDecorator = 'D';
constexpr char kKindLevel = 'K';
constexpr char kOtherKindLevel = 'O';
constexpr char kPlainTransformator = 'T';
constexpr char kNullEnd = '0';
constexpr char kUnknownLevel = '?';
constexpr char kNoDecorator = '-';
/// Describe stops after this many levels, so that a chain an implementation made cyclic still
/// reads back (as a long text) instead of hanging the test.
constexpr std::size_t kMaxDescribedLevels = 32;
/// Call counts are shown as one digit; a count above this shows as '+'.
constexpr int kMaxShownCount = 9;

const FakeDecorator* AsFakeDecorator(const CCO::ICalibrationTransformator* level) {
  return dynamic_cast<const FakeDecorator*>(level);
}

// Keeps one character per level, so a position in the text is a level index: 9 gives '9', 10 gives
// '+'.
char CountDigit(int count) { return count > kMaxShownCount ? '+' : static_cast<char>('0' + count); }

}  // namespace

FakeChainBuilder::FakeChainBuilder(const std::string& description, const MakeDecorator& makeKind,
                                   const MakeDecorator& makeOther) {
  TransformatorPtr inner;
  std::vector<TransformatorPtr> innerFirst;
  // Runs from the last letter to the first because a decorator is given its inner level when made:
  // "DKT" makes T, then K around T, then D around K.
  for (auto letter = description.rbegin(); letter != description.rend(); ++letter) {
    switch (*letter) {
      case kNullEnd:
        if (letter != description.rbegin()) throw std::invalid_argument("'0' must come last");
        // Skips the push below, so '0' adds no level and the next decorator wraps null.
        continue;
      case kPlainTransformator:
        if (letter != description.rbegin()) throw std::invalid_argument("'T' must come last");
        inner = AsTransformator(MakeFake<FakeTransformator>());
        break;
      case kPlainDecorator:
        inner = AsTransformator(MakeFake<FakeDecorator>(inner));
        break;
      case kKindLevel:
        inner = AsTransformator(makeKind(inner));
        break;
      case kOtherKindLevel:
        inner = AsTransformator(makeOther(inner));
        break;
      default:
        throw std::invalid_argument("unknown level letter in " + description);
    }
    innerFirst.push_back(inner);
    m_letters.insert(m_letters.begin(), *letter);
  }
  // Reversed to line up with m_letters; once the locals are gone, the builder holds one reference
  // per level.
  m_levels.assign(innerFirst.rbegin(), innerFirst.rend());
}

FakeChainBuilder::TransformatorPtr FakeChainBuilder::Outermost() const {
  return m_levels.empty() ? nullptr : m_levels.front();
}

FakeDecorator& FakeChainBuilder::Decorator(int index) const {
  auto* decorator = dynamic_cast<FakeDecorator*>(Level(index).Get());
  if (decorator == nullptr) throw std::out_of_range("level is no decorator");
  return *decorator;
}

int FakeChainBuilder::IndexOf(const QMF::IObject* object) const {
  if (object == nullptr) return kNoLevel;
  for (std::size_t i = 0; i < m_levels.size(); ++i) {
    // Compares base addresses because pointers to different interfaces of one object can differ.
    if (m_levels[i]->GetBaseAddress() == object->GetBaseAddress()) return static_cast<int>(i);
  }
  return kNotALevel;
}

std::string FakeChainBuilder::Describe(const TransformatorPtr& start) const {
  std::string text;
  const CCO::ICalibrationTransformator* level = start.Get();
  while (text.size() < kMaxDescribedLevels) {
    if (level == nullptr) return text + kNullEnd;
    const int index = IndexOf(level);
    text += index >= 0 ? m_letters[static_cast<std::size_t>(index)] : kUnknownLevel;
    const FakeDecorator* decorator = AsFakeDecorator(level);
    if (decorator == nullptr) return text;
    // Reads the field instead of calling GetDecoratedTransformator, so describing a chain neither
    // adds to the call counts nor sets off a throw armed by a test.
    level = decorator->decorated.Get();
  }
  return text;
}

std::string FakeChainBuilder::GetDecoratedCalls() const {
  std::string calls;
  for (const TransformatorPtr& level : m_levels) {
    const FakeDecorator* decorator = AsFakeDecorator(level.Get());
    calls += decorator ? CountDigit(decorator->getDecoratedCalls) : kNoDecorator;
  }
  return calls;
}

std::string FakeChainBuilder::SetDecoratedCalls() const {
  std::string calls;
  for (const TransformatorPtr& level : m_levels) {
    const FakeDecorator* decorator = AsFakeDecorator(level.Get());
    calls += decorator ? CountDigit(decorator->setDecoratedCalls) : kNoDecorator;
  }
  return calls;
}

std::vector<std::uint32_t> FakeChainBuilder::RefCounts() const {
  std::vector<std::uint32_t> counts;
  for (const TransformatorPtr& level : m_levels) counts.push_back(RefCount(level.Get()));
  return counts;
}

// Derived from the links as they are now, so it also holds after a splice: "DKT" expects 1, 2, 2,
// and with K removed 1, 1, 3, since both D and K then wrap T.
std::vector<std::uint32_t> FakeChainBuilder::ExpectedRefCounts() const {
  std::vector<std::uint32_t> counts(m_levels.size(), 1);
  for (const TransformatorPtr& level : m_levels) {
    const FakeDecorator* decorator = AsFakeDecorator(level.Get());
    if (decorator == nullptr) continue;
    const int inner = IndexOf(decorator->decorated);
    // A null or foreign inner object has no entry to count.
    if (inner >= 0) ++counts[static_cast<std::size_t>(inner)];
  }
  return counts;
}

}  // namespace Tavix::Testing
