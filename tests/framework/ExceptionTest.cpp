// Tests of framework exceptions: Exception::Create with and without an argument, the message
// made from the constant texts, and the framework's message constants.
#include <gtest/gtest.h>

#include <string>

#include "Tavix/QMF/QMF.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IException;

using ExceptionTest = LiveObjectTest;

TEST_F(ExceptionTest, CreateKeepsEveryPartOfTheFailure) {
  struct TestCase {
    bool withArgument;     // the six-argument form
    const char* argument;  // its argument; ignored for the five-argument form
  };
  const TestCase kCases[] = {
      {true, "chain"},
      {true, ""},  // an empty argument is still an argument
      {false, nullptr},
  };
  for (const TestCase& c : kCases) {
    const CQMFPtr<IException> e =
        c.withArgument ? QMF::Exception::Create("QMF", "Widget.cpp", 42, "Tavix::Widget::Run",
                                                "Tavix.QMF.Exception.ObjectInvalid1", c.argument)
                       : QMF::Exception::Create("QMF", "Widget.cpp", 42, "Tavix::Widget::Run",
                                                "Tavix.QMF.Exception.ObjectInvalid1");
    const std::string form =
        c.withArgument ? std::string("argument '") + c.argument + "'" : std::string("no argument");
    ASSERT_TRUE(e) << form;
    EXPECT_EQ(e->GetComponent(), "QMF") << form;
    EXPECT_EQ(e->GetSourceFile(), "Widget.cpp") << form;
    EXPECT_EQ(e->GetLine(), 42) << form;
    EXPECT_EQ(e->GetFunction(), "Tavix::Widget::Run") << form;
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ObjectInvalid1") << form;
    EXPECT_EQ(static_cast<bool>(e->HasArgument()), c.withArgument) << form;
    EXPECT_EQ(e->GetArgument(), c.withArgument ? c.argument : "") << form;
  }
}

TEST_F(ExceptionTest, MessageFillsTheArgumentIntoTheTextOfTheId) {
  struct TestCase {
    const char* id;
    const char* argument;  // nullptr: made without an argument
    const char* expected;
  };
  const TestCase kCases[] = {
      // An id with a constant text: its "{0}" takes the argument.
      {"Tavix.QMF.Exception.ObjectInvalid1", "chain", "The object 'chain' is invalid."},
      {"KeyNotFound", "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}",
       "The key {F8685400-4C27-424A-9D4E-9F02D2EE53CA} was not found in the collection."},
      {"Tavix.QMF.Exception.ObjectInvalid1", "", "The object '' is invalid."},
      // A text without a place for the argument gets it appended.
      {"MutatingReadOnlyCollection", "map",
       "The collection is read-only and cannot be changed.: map"},
      {"MutatingReadOnlyCollection", nullptr, "The collection is read-only and cannot be changed."},
      // An id without a constant is its own text, placeholders included.
      {"Widget failed", nullptr, "Widget failed"},
      {"Widget {0} failed", "7", "Widget 7 failed"},
      {"{0} and {0}", "x", "x and x"},
      {"Widget failed", "7", "Widget failed: 7"},
      // An argument that itself reads "{0}" is put in once, not expanded again.
      {"Tavix.QMF.Exception.ObjectInvalid1", "{0}", "The object '{0}' is invalid."},
      {"{0}{0}", "{0}", "{0}{0}"},
  };
  for (const TestCase& c : kCases) {
    const CQMFPtr<IException> e =
        c.argument != nullptr ? QMF::Exception::Create("QMF", "f.cpp", 1, "F", c.id, c.argument)
                              : QMF::Exception::Create("QMF", "f.cpp", 1, "F", c.id);
    EXPECT_EQ(e->GetMessage(), c.expected)
        << "id '" << c.id << "', argument '" << (c.argument ? c.argument : "(none)") << "'";
  }
}

TEST_F(ExceptionTest, ToStringCarriesTheMessageAndWhereItWasRaised) {
  const CQMFPtr<IException> e = QMF::Exception::Create(
      "QMF", "Widget.cpp", 42, "Tavix::Widget::Run", "Tavix.QMF.Exception.ObjectInvalid1", "w");
  const std::string text = e->ToString();
  for (const char* part :
       {"QMF", "The object 'w' is invalid.", "Tavix::Widget::Run", "Widget.cpp", "42"}) {
    EXPECT_NE(text.find(part), std::string::npos) << "'" << part << "' missing from " << text;
  }
}

TEST_F(ExceptionTest, ThrownPointerIsCaughtByValueAsTheExceptionInterface) {
  try {
    throw QMF::Exception::Create("QMF", "f.cpp", 1, "F", "Tavix.QMF.Exception.InvalidOperation",
                                 "thrown");
  } catch (const CQMFPtr<IException>& e) {
    EXPECT_EQ(e->GetArgument(), "thrown");
    EXPECT_EQ(RefCount(e.Get()), 1u) << "the exception object holds the only reference";
    return;
  }
  ADD_FAILURE() << "no CQMFPtr<IException> was caught";
}

TEST_F(ExceptionTest, GetQMFConstantGivesTheTextOrTheKeyItself) {
  struct TestCase {
    const char* key;
    bool known;            // HasQMFConstant
    const char* expected;  // GetQMFConstant
  };
  const TestCase kCases[] = {
      {"Tavix.QMF.Exception.ObjectInvalid1", true, "The object '{0}' is invalid."},
      {"KeyNotFound", true, "The key {0} was not found in the collection."},
      // Unknown keys, including a near miss of a known one, come back as they stand.
      {"Tavix.QMF.Exception.ObjectInvalid", false, "Tavix.QMF.Exception.ObjectInvalid"},
      {"", false, ""},
  };
  for (const TestCase& c : kCases) {
    EXPECT_EQ(QMF::HasQMFConstant(c.key), c.known) << "'" << c.key << "'";
    EXPECT_EQ(QMF::GetQMFConstant(c.key), c.expected) << "'" << c.key << "'";
  }
}

TEST_F(ExceptionTest, ExceptionRecordIsTheFrameworksExceptionClass) {
  const CQMFPtr<IException> e = QMF::Exception::Create("QMF", "f.cpp", 1, "F", "id");
  const CQMFPtr<QMF::IType> type = e->GetType();
  ASSERT_TRUE(type);
  EXPECT_EQ(type->GetFullName(), "Tavix.QMF.Exception");
  EXPECT_EQ(QMF::GuidToString(type->GetGuid()), "{F8046E62-7EE2-47AB-A7B5-D4AF71FBEE29}");
  EXPECT_EQ(type->GetGuid(), QMF::GetExceptionClassId());
  EXPECT_TRUE(type->IsCreatableWithArgs());
  EXPECT_FALSE(type->IsCreatable());
}

}  // namespace
}  // namespace Tavix::Testing
