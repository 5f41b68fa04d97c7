// Tests of the boxed values: their values and texts, the text round trip of doubles, CompareTo
// within a kind, across kinds and against null, and their clones and type records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "Tavix/QMF/QMF.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IObject;

using BoxedValuesTest = LiveObjectTest;

const QMF_GUID kSampleGuid(0xF8685400, 0x4C27, 0x424A, 0x9D, 0x4E, 0x9F, 0x02, 0xD2, 0xEE, 0x53,
                           0xCA);

TEST_F(BoxedValuesTest, EachKindGivesBackItsValueAndItsText) {
  EXPECT_EQ(QMF::String::Create("calibration")->GetValue(), "calibration");
  EXPECT_EQ(QMF::String::Create("calibration")->ToString(), "calibration");
  EXPECT_EQ(QMF::String::Create("")->ToString(), "");

  struct IntCase {
    std::int32_t value;
    const char* text;
  };
  // Zero, a negative value and both ends of the range.
  const IntCase kInts[] = {{0, "0"},
                           {-42, "-42"},
                           {std::numeric_limits<std::int32_t>::max(), "2147483647"},
                           {std::numeric_limits<std::int32_t>::min(), "-2147483648"}};
  for (const IntCase& c : kInts) {
    const CQMFPtr<QMF::IInt32> boxed = QMF::Int32::Create(c.value);
    EXPECT_EQ(boxed->GetValue(), c.value);
    EXPECT_EQ(boxed->ToString(), c.text) << c.value;
  }

  const CQMFPtr<QMF::IGuid> guid = QMF::Guid::Create(kSampleGuid);
  EXPECT_EQ(guid->GetValue(), kSampleGuid);
  EXPECT_EQ(guid->ToString(), "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}");
}

TEST_F(BoxedValuesTest, Real64TextIsTheShortestThatReadsBackToTheSameDouble) {
  struct TestCase {
    double value;
    const char* text;  // expected text; nullptr where only the round trip is checked
  };
  const TestCase kCases[] = {
      // Short decimal values keep their short form, not 17 digits.
      {0.1, "0.1"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {1e21, "1e+21"},
      {-0.0, "-0"},
      // Values that need all 17 significant digits, and the extremes of the format.
      {1.0 / 3.0, nullptr},
      {3.141592653589793, "3.141592653589793"},
      {0.30000000000000004, "0.30000000000000004"},
      {std::numeric_limits<double>::max(), nullptr},
      {std::numeric_limits<double>::lowest(), nullptr},
      {std::numeric_limits<double>::min(), nullptr},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      // Infinities read back through strtod.
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const TestCase& c : kCases) {
    const CQMFPtr<QMF::IReal64> boxed = QMF::Real64::Create(c.value);
    const std::string text = boxed->ToString();
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
    const double back = std::strtod(text.c_str(), nullptr);
    // Bit equality: -0 must come back negative.
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << text << " read back as " << back;
    const double stored = boxed->GetValue();
    EXPECT_EQ(std::memcmp(&stored, &c.value, sizeof stored), 0) << text;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(std::strtod(QMF::Real64::Create(nan)->ToString().c_str(), nullptr)));
}

TEST_F(BoxedValuesTest, CompareToOrdersValuesOfOneKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct TestCase {
    const char* description;
    CQMFPtr<QMF::IComparable> a;
    CQMFPtr<IObject> b;
    int expectedSign;  // of a.CompareTo(b): -1, 0 or 1
  };
  const TestCase kCases[] = {
      // Strings: equal, and ordered by their characters.
      {"equal strings", QMF::String::Create("abc"), QMF::String::Create("abc"), 0},
      {"string before", QMF::String::Create("abc"), QMF::String::Create("abd"), -1},
      {"string prefix before", QMF::String::Create("ab"), QMF::String::Create("abc"), -1},
      {"string after", QMF::String::Create("b"), QMF::String::Create("abc"), 1},
      // Integers are signed.
      {"equal ints", QMF::Int32::Create(7), QMF::Int32::Create(7), 0},
      {"negative before positive", QMF::Int32::Create(-1), QMF::Int32::Create(1), -1},
      {"int after", QMF::Int32::Create(2), QMF::Int32::Create(-2), 1},
      // Doubles: -0 equals 0; NaN equals NaN and sorts after every number.
      {"equal doubles", QMF::Real64::Create(2.5), QMF::Real64::Create(2.5), 0},
      {"double before", QMF::Real64::Create(2.5), QMF::Real64::Create(2.50000001), -1},
      {"minus zero and zero", QMF::Real64::Create(-0.0), QMF::Real64::Create(0.0), 0},
      {"NaN and NaN", QMF::Real64::Create(nan), QMF::Real64::Create(nan), 0},
      {"NaN after a number", QMF::Real64::Create(nan), QMF::Real64::Create(1.0), 1},
      {"number before NaN", QMF::Real64::Create(1.0), QMF::Real64::Create(nan), -1},
      // Identifiers in the order of QMF_GUID::operator<.
      {"equal guids", QMF::Guid::Create(kSampleGuid), QMF::Guid::Create(kSampleGuid), 0},
      {"guid before", QMF::Guid::Create(QMF_GUID()), QMF::Guid::Create(kSampleGuid), -1},
      {"guid after", QMF::Guid::Create(kSampleGuid), QMF::Guid::Create(QMF_GUID()), 1},
  };
  for (const TestCase& c : kCases) {
    const std::int32_t result = c.a->CompareTo(c.b);
    const int sign = (result > 0) - (result < 0);
    EXPECT_EQ(sign, c.expectedSign) << c.description << ": CompareTo gave " << result;
  }
}

TEST_F(BoxedValuesTest, CompareToIsNeverEqualToAnotherKindOrToNull) {
  struct TestCase {
    const char* description;
    CQMFPtr<QMF::IComparable> a;
    CQMFPtr<IObject> b;
  };
  const TestCase kCases[] = {
      // Pairs whose values or texts agree, so that only the kind tells them apart.
      {"Int32 1 and Real64 1", QMF::Int32::Create(1), QMF::Real64::Create(1.0)},
      {"Real64 1 and Int32 1", QMF::Real64::Create(1.0), QMF::Int32::Create(1)},
      {"String \"1\" and Int32 1", QMF::String::Create("1"), QMF::Int32::Create(1)},
      {"Guid and String of its text", QMF::Guid::Create(kSampleGuid),
       QMF::String::Create("{F8685400-4C27-424A-9D4E-9F02D2EE53CA}")},
      {"String and null", QMF::String::Create(""), nullptr},
      {"Real64 and null", QMF::Real64::Create(0.0), nullptr},
  };
  for (const TestCase& c : kCases) {
    EXPECT_NE(c.a->CompareTo(c.b), 0) << c.description;
  }
}

TEST_F(BoxedValuesTest, CloneIsAnotherObjectWithTheSameValueAndType) {
  struct TestCase {
    CQMFPtr<QMF::IComparable> value;
    const char* typeName;  // full name of its type record
  };
  const TestCase kCases[] = {
      {QMF::String::Create("abc"), "Tavix.QMF.String"},
      {QMF::Int32::Create(-3), "Tavix.QMF.Int32"},
      {QMF::Real64::Create(0.1), "Tavix.QMF.Real64"},
      {QMF::Guid::Create(kSampleGuid), "Tavix.QMF.Guid"},
  };
  for (const TestCase& c : kCases) {
    const CQMFPtr<IObject> clone = c.value->Clone();
    ASSERT_TRUE(clone) << c.typeName;
    EXPECT_FALSE(clone.IsSameObject(c.value)) << c.typeName;
    EXPECT_EQ(c.value->CompareTo(clone), 0) << c.typeName;
    EXPECT_EQ(clone->ToString(), c.value->ToString()) << c.typeName;
    EXPECT_EQ(RefCount(clone.Get()), 1u) << c.typeName;
    EXPECT_EQ(clone->GetType()->GetFullName(), c.typeName);
    EXPECT_EQ(c.value->GetType()->GetGuid(), clone->GetType()->GetGuid()) << c.typeName;
  }
}

}  // namespace
}  // namespace Tavix::Testing
