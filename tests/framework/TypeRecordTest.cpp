// Tests of type records: both Type::Create forms and every accessor, the name-based secondary
// identifier, and object creation through a record with and without creation functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tavix/QMF/QMF.h"
#include "TestObjects.h"
#include "support/CatchException.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IObject;
using QMF::IType;

// Neighbouring bytes differ, so a record that mixed up the order of fields or bytes would not
// compare equal.
const QMF_GUID kWidgetId(0x01234567, 0x89AB, 0xCDEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD,
                         0xEF);

// What the creation functions below were last given; reset by the fixture.
std::vector<CQMFPtr<IObject>> g_lastArgs;
// Counts CreateWidget alone. CreateWidgetWithArgs leaves it as it is, which lets a test tell which
// of the two functions a record called.
int g_createCalls = 0;

CQMFPtr<IObject> CreateWidget() {
  ++g_createCalls;
  return CQMFPtr<IObject>(new AlphaBeta);
}

// Copying the vector keeps a reference to each argument, so a test can check that the very objects
// it passed arrived here. The references last until TearDown or the next call.
CQMFPtr<IObject> CreateWidgetWithArgs(const std::vector<CQMFPtr<IObject>>& args) {
  g_lastArgs = args;
  return CQMFPtr<IObject>(new AlphaBeta);
}

// The component "Widget" and the identifier "WidgetFailed" differ from those the framework uses
// for its own refusals, so a test can see whether this exception arrived unchanged.
CQMFPtr<IObject> CreateWidgetFailing() {
  throw QMF::Exception::Create("Widget", "Widget.cpp", 7, "Widget::Create", "WidgetFailed");
}

class TypeRecordTest : public LiveObjectTest {
 protected:
  // g_lastArgs holds references to framework objects. It must be emptied before the base class's
  // TearDown runs, or those objects would still be alive at that point. The counter is reset
  // because the tests expect it to start at 0.
  void TearDown() override {
    g_lastArgs.clear();
    g_createCalls = 0;
    LiveObjectTest::TearDown();
  }
};

// Each case makes a record and reads every value back. The name and namespace are split at the
// last dot: "Tavix.Sample.Widget" gives "Widget" and "Tavix.Sample". The qualified name joins the
// full name, the library and "Version=" with commas and does not contain the module name.
TEST_F(TypeRecordTest, RecordGivesBackEveryValueItWasMadeFrom) {
  struct TestCase {
    const char* fullName;
    const char* library;
    const char* module;
    const char* version;  // nullptr: the form without a version
    // Expected derived values.
    const char* name;
    const char* nameSpace;
    const char* qualifiedName;
  };
  const TestCase kCases[] = {
      // Both forms with a dotted name, as the components use them.
      {"Tavix.Sample.Widget", "Tavix.Sample", "MTavix.Sample", "1.2.3.4", "Widget", "Tavix.Sample",
       "Tavix.Sample.Widget, Tavix.Sample, Version=1.2.3.4"},
      {"Tavix.Sample.Widget", "Tavix.Sample", "MTavix.Sample", nullptr, "Widget", "Tavix.Sample",
       "Tavix.Sample.Widget, Tavix.Sample"},
      // Empty parts are left out of the qualified name; a name without dots has no namespace.
      {"Widget", "", "", "2.0", "Widget", "", "Widget, Version=2.0"},
      {"Widget", "", "", nullptr, "Widget", "", "Widget"},
  };
  for (const TestCase& c : kCases) {
    // A null version selects the overload without a version parameter; the null itself is never
    // passed to Create.
    const CQMFPtr<IType> type =
        c.version != nullptr ? QMF::Type::Create(c.fullName, c.library, c.module, c.version,
                                                 kWidgetId, &CreateWidget, &CreateWidgetWithArgs)
                             : QMF::Type::Create(c.fullName, c.library, c.module, kWidgetId,
                                                 &CreateWidget, &CreateWidgetWithArgs);
    const std::string form = std::string(c.fullName) + (c.version ? " with version" : "");
    // A null record ends the test here, because the checks below dereference it.
    ASSERT_TRUE(type) << form;
    EXPECT_EQ(type->GetFullName(), c.fullName) << form;
    EXPECT_EQ(type->GetName(), c.name) << form;
    EXPECT_EQ(type->GetNamespace(), c.nameSpace) << form;
    EXPECT_EQ(type->GetLibraryName(), c.library) << form;
    EXPECT_EQ(type->GetModuleName(), c.module) << form;
    // A record made without a version reports an empty text.
    EXPECT_EQ(type->GetVersion(), c.version != nullptr ? c.version : "") << form;
    EXPECT_EQ(type->GetQualifiedName(), c.qualifiedName) << form;
    EXPECT_EQ(type->GetGuid(), kWidgetId) << form;
    // This only shows that the record uses MakeSecondaryGuid on its full name. The values that
    // function must give are fixed in SecondaryGuidIsTheFnv1a128HashMarkedAsNameBased.
    EXPECT_EQ(type->GetSecondaryGuid(), QMF::Type::MakeSecondaryGuid(c.fullName)) << form;
    EXPECT_TRUE(type->IsCreatable()) << form;
    EXPECT_TRUE(type->IsCreatableWithArgs()) << form;
    // The text form is the full name alone, without the library and version that the qualified
    // name adds.
    EXPECT_EQ(type->ToString(), c.fullName) << form;
  }
}

// The two records share the full name and differ in library, module, version, primary identifier
// and creation function. If any of these entered the hash, the secondary identifiers would differ.
TEST_F(TypeRecordTest, SecondaryGuidDependsOnTheFullNameAlone) {
  const CQMFPtr<IType> first =
      QMF::Type::Create("Tavix.Sample.Widget", "LibA", "ModA", "1.0", kWidgetId, nullptr, nullptr);
  const CQMFPtr<IType> second =
      QMF::Type::Create("Tavix.Sample.Widget", "LibB", "ModB", QMF_GUID(), &CreateWidget, nullptr);
  EXPECT_EQ(first->GetSecondaryGuid(), second->GetSecondaryGuid());

  struct TestCase {
    const char* a;
    const char* b;
  };
  const TestCase kDifferentNames[] = {
      // One character apart, case apart, order apart, prefix apart: near misses of a weak hash.
      {"Tavix.Sample.Widget", "Tavix.Sample.Widgeu"},
      {"Tavix.Sample.Widget", "Tavix.Sample.widget"},
      {"ab", "ba"},
      {"", "a"},
      {"Tavix.CCO.Utilities.CalibrationUtilities", "Tavix.CCO.Utilities.CalibrationTOFUtilities"},
  };
  for (const TestCase& c : kDifferentNames) {
    EXPECT_NE(QMF::Type::MakeSecondaryGuid(c.a), QMF::Type::MakeSecondaryGuid(c.b))
        << "'" << c.a << "' and '" << c.b << "'";
  }
}

// Two fields of the hash are overwritten. For "a" the third group 8CAF becomes 5CAF, as its top
// four bits are replaced by 5. The fourth group 7891 becomes B891: its first byte 0x78 is 0111
// 1000 in binary, and setting the top two bits to 10 gives 1011 1000, which is 0xB8. The other
// digits stay as hashed. A change to any expected value here means that identifiers derived from
// names no longer match those made before.
TEST_F(TypeRecordTest, SecondaryGuidIsTheFnv1a128HashMarkedAsNameBased) {
  struct TestCase {
    const char* name;
    // 128-bit FNV-1a of the name (offset basis and prime of the published 128-bit variant),
    // computed with Python's arbitrary-precision integers, then version nibble 5 and variant
    // bits 10 set. The hash of "a" is the published test vector d228cb696f1a8caf78912b704e4a8964.
    const char* expected;
  };
  const TestCase kCases[] = {
      {"", "{6C62272E-07BB-5142-A2B8-21756295C58D}"},  // the offset basis itself
      {"a", "{D228CB69-6F1A-5CAF-B891-2B704E4A8964}"},
      {"foobar", "{343E1662-793C-54BF-AF0D-3597BA446F18}"},
      {"Tavix.CCO.Utilities.CalibrationUtilities", "{0A833265-0FF9-59D5-B84D-469E60A2DB6C}"},
  };
  for (const TestCase& c : kCases) {
    EXPECT_EQ(QMF::GuidToString(QMF::Type::MakeSecondaryGuid(c.name)), c.expected)
        << "'" << c.name << "'";
  }
}

TEST_F(TypeRecordTest, CreateObjectCallsTheRecordsCreationFunctions) {
  const CQMFPtr<IType> type = QMF::Type::Create("Tavix.Sample.Widget", "", "", "1.0", kWidgetId,
                                                &CreateWidget, &CreateWidgetWithArgs);

  // The type record is asked without arguments, so CreateWidget must run exactly once.
  const CQMFPtr<IObject> plain = type->CreateObject();
  EXPECT_EQ(g_createCalls, 1);
  // The result is typed as IObject. The cast to IAlpha shows that it is the AlphaBeta the creation
  // function made.
  EXPECT_TRUE(CQMFPtr<IAlpha>(plain));
  EXPECT_EQ(RefCount(plain.Get()), 1u) << "the caller's pointer is the only reference";

  // Two arguments of different types, so that a lost or swapped one shows in the checks below.
  const std::vector<CQMFPtr<IObject>> args{QMF::Int32::Create(5), QMF::String::Create("five")};
  const CQMFPtr<IObject> withArgs = type->CreateObject(args);
  // The size is asserted first because the next lines index the vector.
  ASSERT_EQ(g_lastArgs.size(), 2u);
  // Identity is checked, not equal contents: the record must hand on the caller's objects and not
  // copies of them.
  EXPECT_TRUE(g_lastArgs[0].IsSameObject(args[0]));
  EXPECT_TRUE(g_lastArgs[1].IsSameObject(args[1]));
  EXPECT_EQ(g_createCalls, 1) << "the form with arguments has a function of its own";
  EXPECT_TRUE(CQMFPtr<IBeta>(withArgs));
}

// Each case leaves out the function that the call needs and supplies the other one. The call must
// throw and must not fall back on the function that is present.
TEST_F(TypeRecordTest, RecordWithoutACreationFunctionThrowsNotCreatable) {
  struct TestCase {
    const char* description;
    QMF::Type::CreateFunction create;
    QMF::Type::CreateWithArgsFunction createWithArgs;
    bool withArgs;  // which CreateObject is called: the other function is present
  };
  const TestCase kCases[] = {
      {"CreateObject() without a creation function", nullptr, &CreateWidgetWithArgs, false},
      {"CreateObject(args) without a creation function with arguments", &CreateWidget, nullptr,
       true},
  };
  for (const TestCase& c : kCases) {
    const CQMFPtr<IType> type =
        QMF::Type::Create("Tavix.Sample.Widget", "", "", kWidgetId, c.create, c.createWithArgs);
    // The two flags are independent: each tells only whether its own function was given.
    EXPECT_EQ(static_cast<bool>(type->IsCreatable()), c.create != nullptr) << c.description;
    EXPECT_EQ(static_cast<bool>(type->IsCreatableWithArgs()), c.createWithArgs != nullptr)
        << c.description;

    const CQMFPtr<QMF::IException> e = CatchFrameworkException([&] {
      if (c.withArgs) {
        // Even an empty vector selects the form with arguments, which needs createWithArgs.
        type->CreateObject(std::vector<CQMFPtr<IObject>>{});
      } else {
        type->CreateObject();
      }
    });

    ASSERT_TRUE(e) << c.description;
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.NotCreatable") << c.description;
    EXPECT_EQ(e->GetComponent(), "QMF") << c.description;
    // The type's name must be in both the argument and the message, so that a reader of either
    // learns which type was refused.
    EXPECT_NE(e->GetArgument().find("Tavix.Sample.Widget"), std::string::npos) << c.description;
    EXPECT_NE(e->GetMessage().find("Tavix.Sample.Widget"), std::string::npos) << c.description;
    // In the second case CreateWidget is present, so a count of 1 would mean that the record fell
    // back on it.
    EXPECT_EQ(g_createCalls, 0) << c.description;
    EXPECT_TRUE(g_lastArgs.empty()) << c.description;
  }
}

// The identifier and component must be those thrown by CreateWidgetFailing. Had the record put an
// exception of its own in its place, "WidgetFailed" and "Widget" would be lost.
TEST_F(TypeRecordTest, ExceptionOfTheCreationFunctionPassesThrough) {
  const CQMFPtr<IType> type =
      QMF::Type::Create("Tavix.Sample.Widget", "", "", kWidgetId, &CreateWidgetFailing, nullptr);
  const CQMFPtr<QMF::IException> e = CatchFrameworkException([&] { type->CreateObject(); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetId(), "WidgetFailed");
  EXPECT_EQ(e->GetComponent(), "Widget");
}

// Clone must give an independent record, so identity has to differ while the values agree.
TEST_F(TypeRecordTest, CloneOfARecordIsAnotherRecordWithTheSameContents) {
  const CQMFPtr<IType> type = QMF::Type::Create("Tavix.Sample.Widget", "Tavix.Sample", "M", "1.0",
                                                kWidgetId, &CreateWidget, nullptr);
  // Clone is used here through an IObject pointer, so the copy is cast to IType before its
  // accessors can be called. The assertion below catches a failed cast.
  const CQMFPtr<IType> clone(type->Clone());
  ASSERT_TRUE(clone);
  EXPECT_FALSE(clone.IsSameObject(type));
  EXPECT_EQ(clone->GetQualifiedName(), type->GetQualifiedName());
  EXPECT_EQ(clone->GetModuleName(), "M");
  EXPECT_EQ(clone->GetGuid(), kWidgetId);
  // Nothing but this pointer may hold the clone; a higher count would mean a reference left behind
  // by Clone or by the cast.
  EXPECT_EQ(RefCount(clone.Get()), 1u);
  // The created object is dropped at once, as only the call count matters.
  clone->CreateObject();
  EXPECT_EQ(g_createCalls, 1) << "the clone keeps the creation function";
}

// A record is a framework object too, so GetType on it describes the record class,
// "Tavix.QMF.Type", and not the widget type the record stands for. Null creation functions do here
// because nothing is created through it.
TEST_F(TypeRecordTest, RecordsHaveATypeRecordOfTheirOwn) {
  const CQMFPtr<IType> type =
      QMF::Type::Create("Tavix.Sample.Widget", "", "", kWidgetId, nullptr, nullptr);
  const CQMFPtr<IType> typeOfType = type->GetType();
  ASSERT_TRUE(typeOfType);
  EXPECT_EQ(typeOfType->GetFullName(), "Tavix.QMF.Type");
  EXPECT_EQ(typeOfType->GetLibraryName(), "Tavix.QMF");
}

}  // namespace
}  // namespace Tavix::Testing
