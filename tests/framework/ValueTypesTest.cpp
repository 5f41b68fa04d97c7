// Tests of the value types: QMF_GUID's text form, parsing, order, equality and assignment, and
// _Bool's conversions and assignment.
#include <gtest/gtest.h>

#include <string>

#include "Tavix/QMF/QMF.h"

namespace Tavix::Testing {
namespace {

// Identifiers with their registry text: the two components', the framework exception class's,
// and the two extremes.
struct KnownGuid {
  QMF_GUID guid;
  const char* text;
};
// Each text must be exactly what GuidToString gives, in upper case and with braces, because the
// table serves formatting and parsing alike. Later tests also take entries 0 and 1 by index as
// sample values. Keep those two nonzero, so that an identifier wrongly cleared to zero can be told
// from them.
const KnownGuid kKnownGuids[] = {
    {QMF_GUID(0x835056C9, 0x3EA3, 0x4763, 0x86, 0x67, 0xE6, 0x38, 0x88, 0xC2, 0xD4, 0x98),
     "{835056C9-3EA3-4763-8667-E63888C2D498}"},
    {QMF_GUID(0xF8685400, 0x4C27, 0x424A, 0x9D, 0x4E, 0x9F, 0x02, 0xD2, 0xEE, 0x53, 0xCA),
     "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}"},
    {QMF_GUID(0xF8046E62, 0x7EE2, 0x47AB, 0xA7, 0xB5, 0xD4, 0xAF, 0x71, 0xFB, 0xEE, 0x29),
     "{F8046E62-7EE2-47AB-A7B5-D4AF71FBEE29}"},
    {QMF_GUID(), "{00000000-0000-0000-0000-000000000000}"},
    {QMF_GUID(0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
     "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
};

TEST(GuidTest, TextIsTheUpperCaseRegistryFormWithBraces) {
  for (const KnownGuid& c : kKnownGuids) {
    EXPECT_EQ(QMF::GuidToString(c.guid), c.text);
  }
}

// Accepted spellings differ only in letter case, which may be mixed, and in having both braces or
// neither. They all lead to the one form GuidToString writes.
TEST(GuidTest, ParseReadsTheRegistryFormWithOrWithoutBracesInAnyCase) {
  struct TestCase {
    const char* text;
    const char* expected;  // the registry form of the identifier read
  };
  const TestCase kCases[] = {
      {"{F8685400-4C27-424A-9D4E-9F02D2EE53CA}", "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}"},
      {"F8685400-4C27-424A-9D4E-9F02D2EE53CA", "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}"},
      {"{f8685400-4c27-424a-9d4e-9f02d2ee53ca}", "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}"},
      {"f8685400-4C27-424a-9D4e-9f02D2ee53CA", "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}"},
      // Every digit position of Data4 and the ends of the value range.
      {"00000000-0000-0000-0123-456789ABCDEF", "{00000000-0000-0000-0123-456789ABCDEF}"},
      {"{ffffffff-ffff-ffff-ffff-ffffffffffff}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
  };
  for (const TestCase& c : kCases) {
    // A new identifier for each case, so a value left from the previous text cannot satisfy the
    // check.
    QMF_GUID guid;
    ASSERT_TRUE(QMF::TryParseGuid(c.text, guid)) << c.text;
    EXPECT_EQ(QMF::GuidToString(guid), c.expected) << c.text;
  }
  // The first loop compares through GuidToString, where a field order wrong in both directions
  // would cancel out. This one compares the parsed value with an identifier built from its
  // numbers.
  for (const KnownGuid& c : kKnownGuids) {
    QMF_GUID guid;
    EXPECT_TRUE(QMF::TryParseGuid(c.text, guid) && guid == c.guid) << c.text;
  }
}

// Parsing is all or nothing. A text such as the one ending in "3C+" is wrong only at its last
// digit, after 31 good ones, and even then the output must keep its old value.
TEST(GuidTest, ParseRefusesOtherTextAndLeavesTheGuidAlone) {
  const char* const kBadTexts[] = {
      // Lengths and braces.
      "",
      "{}",
      "{F8685400-4C27-424A-9D4E-9F02D2EE53C}",
      "{F8685400-4C27-424A-9D4E-9F02D2EE53CA0}",
      "{F8685400-4C27-424A-9D4E-9F02D2EE53CA",
      "F8685400-4C27-424A-9D4E-9F02D2EE53CA}",
      "(F8685400-4C27-424A-9D4E-9F02D2EE53CA)",
      " F8685400-4C27-424A-9D4E-9F02D2EE53CA ",
      // Dashes missing or moved, with the length kept.
      "F86854000-4C27-424A-9D4E9F02D2EE53CA",
      "F8685400_4C27-424A-9D4E-9F02D2EE53CA",
      "F8685400-4C27-424A-9D4E9-F02D2EE53CA",
      "F8685400-4C27424A--9D4E-9F02D2EE53CA",
      // Characters that are not hex digits, in each group.
      "G8685400-4C27-424A-9D4E-9F02D2EE53CA",
      "F8685400-4C2G-424A-9D4E-9F02D2EE53CA",
      "F8685400-4C27-424 -9D4E-9F02D2EE53CA",
      "F8685400-4C27-424A-9D4x-9F02D2EE53CA",
      "F8685400-4C27-424A-9D4E-9F02D2EE53C+",
      "-8685400-4C27-424A-9D4E-9F02D2EE53CA",
      "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}{",
  };
  // A nonzero start value, so that clearing the output on failure is noticed as well as a partial
  // write.
  const QMF_GUID sentinel = kKnownGuids[0].guid;
  for (const char* text : kBadTexts) {
    // Set again for each text, so a write caused by one does not carry over into the next.
    QMF_GUID guid = sentinel;
    EXPECT_FALSE(QMF::TryParseGuid(text, guid)) << "'" << text << "'";
    EXPECT_EQ(guid, sentinel) << "'" << text << "'";
  }
}

// Fields are compared as numbers in the order Data1, Data2, Data3 and then the bytes of Data4.
// Comparing raw memory is not the same: on a little-endian machine 0x7FFFFFFF is stored as FF FF
// FF 7F and 0x80000000 as 00 00 00 80, so a byte comparison would put the larger number first.
TEST(GuidTest, OrderComparesFieldByFieldAndEachByteUnsigned) {
  struct TestCase {
    const char* description;
    QMF_GUID lower;
    QMF_GUID higher;
  };
  using G = QMF_GUID;
  // In the first four cases the lower identifier has the largest values in its later fields and
  // the higher one has zeros there. An order that let a later field decide would turn the result
  // round.
  const TestCase kCases[] = {
      // An earlier field decides whatever the later ones hold.
      {"Data1", G(1, 0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
       G(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"Data2", G(1, 1, 0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
       G(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"Data3", G(1, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
       G(1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"first byte of Data4", G(1, 1, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
       G(1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0)},
      {"last byte of Data4", G(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1),
       G(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2)},
      // Values with the top bit set are large, not negative.
      {"Data1 top bit", G(0x7FFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
       G(0x80000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"Data2 top bit", G(0, 0x7FFF, 0, 0, 0, 0, 0, 0, 0, 0, 0),
       G(0, 0x8000, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"Data4 byte top bit", G(0, 0, 0, 0, 0x7F, 0, 0, 0, 0, 0, 0),
       G(0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0)},
  };
  for (const TestCase& c : kCases) {
    // The checks together require that exactly one of less, equal and greater holds for a pair,
    // which sorted containers depend on.
    EXPECT_TRUE(c.lower < c.higher) << c.description;
    EXPECT_FALSE(c.higher < c.lower) << c.description;
    EXPECT_FALSE(c.lower == c.higher) << c.description;
    EXPECT_TRUE(c.lower != c.higher) << c.description;
    EXPECT_FALSE(c.lower < c.lower) << c.description << ": the order is strict";
  }
}

TEST(GuidTest, EqualityComparesEveryByte) {
  const QMF_GUID base = kKnownGuids[1].guid;
  EXPECT_TRUE(base == QMF_GUID(base));
  // One bit changed in each of the sixteen bytes in turn.
  for (std::size_t byte = 0; byte < sizeof(QMF_GUID); ++byte) {
    // Starting from base each time keeps the difference to a single byte.
    QMF_GUID changed = base;
    // Access through unsigned char is allowed for an object of any type. The XOR flips the lowest
    // bit, so the byte is sure to change whatever it held.
    reinterpret_cast<unsigned char*>(&changed)[byte] ^= 0x01;
    EXPECT_FALSE(changed == base) << "byte " << byte;
    // Order must agree with equality. If neither identifier were less than the other, a std::map
    // would treat the two as the same key.
    EXPECT_TRUE(changed < base || base < changed) << "byte " << byte;
  }
}

TEST(GuidTest, AssignmentCopiesAllSixteenBytesAndReturnsTheLeftOperand) {
  for (const KnownGuid& c : kKnownGuids) {
    // The start value differs from every entry of the table, so an assignment that did nothing
    // would fail the comparison.
    QMF_GUID target(0x12345678, 0x9ABC, 0xDEF0, 1, 2, 3, 4, 5, 6, 7, 8);
    // Binding the result to a reference and comparing addresses shows that the operator returns
    // the target itself and not a copy.
    QMF_GUID& result = (target = c.guid);
    EXPECT_EQ(&result, &target) << c.text;
    EXPECT_TRUE(target == c.guid) << c.text;
    EXPECT_EQ(QMF::GuidToString(target), c.text);
  }
  QMF_GUID self = kKnownGuids[0].guid;
  QMF_GUID& alias = self;  // hides the self-assignment from the compiler's warning
  // Assigning an identifier to itself must leave its value unchanged.
  self = alias;
  EXPECT_EQ(self, kKnownGuids[0].guid);
}

TEST(BoolTest, ConvertsToAndFromBoolBothWays) {
  for (const bool value : {true, false}) {
    // One object is const and the other is not, so that each of the two conversion operators is
    // called.
    _Bool mutableBool(value);
    const _Bool constBool(value);
    EXPECT_EQ(static_cast<bool>(mutableBool), value) << "non-const operator bool";
    EXPECT_EQ(static_cast<bool>(constBool), value) << "const operator bool";
    // The stored number matters as well as the conversion: true must be held as exactly 1, not as
    // some other nonzero value.
    EXPECT_EQ(mutableBool.m_value, value ? 1 : 0) << "stored as one byte holding 0 or 1";
  }
  EXPECT_FALSE(_Bool()) << "default is false";
}

TEST(BoolTest, AssignmentCopiesTheValueAndReturnsTheLeftOperand) {
  for (const bool value : {true, false}) {
    // The target starts with the opposite value, so an assignment without effect is seen for true
    // and for false.
    _Bool target(!value);
    const _Bool source(value);
    _Bool& result = (target = source);
    EXPECT_EQ(&result, &target);
    EXPECT_EQ(static_cast<bool>(target), value);
  }
}

}  // namespace
}  // namespace Tavix::Testing
