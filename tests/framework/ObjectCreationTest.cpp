// Tests of CreateQMFObjectWithArgs: the framework's exception class with its boxed arguments,
// unknown classes, and factories registered in-process (order, versions, removal).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "InProcessFactory.h"
#include "Tavix/QMF/QMF.h"
#include "TestObjects.h"
#include "support/CatchException.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IException;
using QMF::IObject;
using QMF::IType;
using Args = std::vector<CQMFPtr<IObject>>;

// The component, file, line, function and message of the exception made below, and its argument.
constexpr std::int32_t kLine = 17;

// Builds a valid list in the order the exception class expects, with the optional argument last.
// Each call boxes new objects, so a test may replace or drop entries without disturbing another
// case.
Args ExceptionArgs(bool withArgument) {
  Args args{QMF::String::Create("Widgets"), QMF::String::Create("Widget.cpp"),
            QMF::Int32::Create(kLine), QMF::String::Create("Tavix::Widget::Run"),
            QMF::String::Create("Tavix.QMF.Exception.ObjectInvalid1")};
  if (withArgument) args.push_back(QMF::String::Create("chain"));
  return args;
}

using ExceptionClassTest = LiveObjectTest;

TEST_F(ExceptionClassTest, CreationWithBoxedArgumentsGivesAnExceptionCarryingThem) {
  struct TestCase {
    const char* description;
    // Held as a callable so that each object is created inside the loop, one at a time, and not
    // while the table is being built.
    std::function<CQMFPtr<IObject>()> create;
    bool withArgument;  // six arguments rather than five
  };
  const QMF_GUID id = QMF::GetExceptionClassId();
  const TestCase kCases[] = {
      // The vector form, with the components' version and with any version.
      {"6 arguments, version 2.1.73.0",
       [&] { return QMF::CreateQMFObjectWithArgs(id, "2.1.73.0", ExceptionArgs(true)); }, true},
      {"6 arguments, any version",
       [&] { return QMF::CreateQMFObjectWithArgs(id, "", ExceptionArgs(true)); }, true},
      {"5 arguments", [&] { return QMF::CreateQMFObjectWithArgs(id, "", ExceptionArgs(false)); },
       false},
      // The counted form, as the components throw through it.
      {"counted, 6",
       [&] {
         // The number after the identifier states how many boxed arguments follow. The call is
         // refused when the two disagree, so change them together.
         return QMF::CreateQMFObjectWithArgs(
             id, 6, QMF::String::Create("Widgets"), QMF::String::Create("Widget.cpp"),
             QMF::Int32::Create(kLine), QMF::String::Create("Tavix::Widget::Run"),
             QMF::String::Create("Tavix.QMF.Exception.ObjectInvalid1"),
             QMF::String::Create("chain"));
       },
       true},
      {"counted, 5",
       [&] {
         return QMF::CreateQMFObjectWithArgs(
             id, 5, QMF::String::Create("Widgets"), QMF::String::Create("Widget.cpp"),
             QMF::Int32::Create(kLine), QMF::String::Create("Tavix::Widget::Run"),
             QMF::String::Create("Tavix.QMF.Exception.ObjectInvalid1"));
       },
       false},
  };
  for (const TestCase& c : kCases) {
    // Converting the IObject result to IException gives null if the object lacks that interface.
    // The assertion below therefore covers both a missing object and one of the wrong class, and
    // it stops the test before a null pointer is used.
    const CQMFPtr<IException> e(c.create());
    ASSERT_TRUE(e) << c.description;
    EXPECT_EQ(e->GetComponent(), "Widgets") << c.description;
    EXPECT_EQ(e->GetSourceFile(), "Widget.cpp") << c.description;
    EXPECT_EQ(e->GetLine(), kLine) << c.description;
    EXPECT_EQ(e->GetFunction(), "Tavix::Widget::Run") << c.description;
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ObjectInvalid1") << c.description;
    EXPECT_EQ(static_cast<bool>(e->HasArgument()), c.withArgument) << c.description;
    EXPECT_EQ(e->GetArgument(), c.withArgument ? "chain" : "") << c.description;
    if (c.withArgument) {
      // The identifier passed as the fifth argument has to come out as readable text, with the
      // sixth argument set in quotes. With five arguments there is nothing to insert, so the text
      // is not checked.
      EXPECT_EQ(e->GetMessage(), "The object 'chain' is invalid.") << c.description;
    }
    // The temporary returned by create() is gone by now, so e must be the sole owner. A count of 2
    // would mean that creation or the conversion left a reference behind and the exception would
    // never be destroyed.
    EXPECT_EQ(RefCount(e.Get()), 1u) << c.description;
  }
}

TEST_F(ExceptionClassTest, CreatedExceptionIsThrownAndCaughtAsTheExceptionInterface) {
  const CQMFPtr<IException> e = CatchFrameworkException([] {
    // A catch handler is chosen by the static type of what is thrown. The IObject pointer is
    // therefore converted to an IException pointer before the throw; thrown as it is, it would not
    // match a handler for the exception interface.
    throw CQMFPtr<IException>(
        QMF::CreateQMFObjectWithArgs(QMF::GetExceptionClassId(), "", ExceptionArgs(true)));
  });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetArgument(), "chain");
}

TEST_F(ExceptionClassTest, ArgumentOfTheWrongKindIsNamedInTheFailure) {
  struct TestCase {
    // Counted from 0, whereas the failure text counts from 1: position 2, the line, is reported as
    // "argument 3 (line)".
    std::size_t position;          // index of the argument replaced
    CQMFPtr<IObject> replacement;  // a boxed value of the wrong kind, or null
    const char* expected;          // part of the failure's argument naming the position
  };
  const TestCase kCases[] = {
      // Strings given as other kinds, each string position once.
      {0, QMF::Real64::Create(1.0), "argument 1 (component) must be a String"},
      {1, QMF::Guid::Create(QMF_GUID()), "argument 2 (source file) must be a String"},
      {3, QMF::Int32::Create(3), "argument 4 (function) must be a String"},
      {4, nullptr, "argument 5 (message) must be a String"},
      {5, QMF::Int32::Create(6), "argument 6 (argument) must be a String"},
      // The line must be an Int32: its text or a double will not do.
      {2, QMF::String::Create("17"), "argument 3 (line) must be a Int32"},
      {2, QMF::Real64::Create(17.0), "argument 3 (line) must be a Int32"},
      {2, nullptr, "argument 3 (line) must be a Int32"},
  };
  for (const TestCase& c : kCases) {
    Args args = ExceptionArgs(true);
    // The rest of the list stays valid, so the failure can only be about this position. For
    // example, text "17" at position 2 must be refused and not parsed into the number 17.
    args[c.position] = c.replacement;

    const CQMFPtr<IException> e = CatchFrameworkException(
        [&] { QMF::CreateQMFObjectWithArgs(QMF::GetExceptionClassId(), "", args); });

    ASSERT_TRUE(e) << c.expected;
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.InvalidArgument") << c.expected;
    // The refusal is the framework's own exception, so it names QMF and not the "Widgets"
    // component from the arguments that were being boxed into the requested one.
    EXPECT_EQ(e->GetComponent(), "QMF") << c.expected;
    EXPECT_NE(e->GetArgument().find(c.expected), std::string::npos)
        << c.expected << " not in " << e->GetArgument();
  }
}

TEST_F(ExceptionClassTest, WrongNumberOfArgumentsIsRefused) {
  struct TestCase {
    std::size_t count;  // number of (valid) arguments given
  };
  // Around the two accepted counts, 5 and 6, and none at all.
  const TestCase kCases[] = {{0}, {1}, {4}, {7}};
  for (const TestCase& c : kCases) {
    Args args = ExceptionArgs(true);
    // Starting from six valid entries, counts 0, 1 and 4 cut the list short and 7 appends one
    // boxed "extra". What remains is of the right kind, so only the number can be at fault.
    args.resize(c.count, QMF::String::Create("extra"));

    const CQMFPtr<IException> e = CatchFrameworkException(
        [&] { QMF::CreateQMFObjectWithArgs(QMF::GetExceptionClassId(), "", args); });

    ASSERT_TRUE(e) << c.count << " arguments";
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ArgumentCountMismatch") << c.count;
    EXPECT_NE(e->GetArgument().find(std::to_string(c.count)), std::string::npos)
        << c.count << " not named in " << e->GetArgument();
  }
}

TEST_F(ExceptionClassTest, CountedFormRefusesACountThatDoesNotMatchTheArguments) {
  struct TestCase {
    const char* description;
    std::function<void()> create;
    const char* expected;  // part of the failure's argument
  };
  const QMF_GUID id = QMF::GetExceptionClassId();
  const auto s = [](const char* text) { return QMF::String::Create(text); };
  // The stated count is tried too high, too low and negative. The -1 must show up as -1 in the
  // text, which would fail if the count were turned into an unsigned size before the comparison.
  const TestCase kCases[] = {
      {"count 6, five arguments",
       [&] {
         QMF::CreateQMFObjectWithArgs(id, 6, s("c"), s("f"), QMF::Int32::Create(1), s("fn"),
                                      s("m"));
       },
       "count 6 given with 5 arguments"},
      {"count 5, six arguments",
       [&] {
         QMF::CreateQMFObjectWithArgs(id, 5, s("c"), s("f"), QMF::Int32::Create(1), s("fn"), s("m"),
                                      s("a"));
       },
       "count 5 given with 6 arguments"},
      {"negative count, no arguments", [&] { QMF::CreateQMFObjectWithArgs(id, -1); },
       "count -1 given with 0 arguments"},
  };
  for (const TestCase& c : kCases) {
    const CQMFPtr<IException> e = CatchFrameworkException(c.create);
    ASSERT_TRUE(e) << c.description;
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ArgumentCountMismatch") << c.description;
    // The whole text is compared here, not just a part of it, so any change to the wording of the
    // mismatch message must be made in the table as well.
    EXPECT_EQ(e->GetArgument(), c.expected) << c.description;
  }
}

TEST_F(ExceptionClassTest, UnknownClassThrowsClassNotRegisteredWithItsIdentifier) {
  // An identifier no built-in class and no factory of this process has.
  const QMF_GUID unknown(0xDEADBEEF, 0x0001, 0x0002, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                         0x0A);
  // The first three numbers form the groups of 8, 4 and 4 digits. Of the eight single bytes, 03
  // and 04 form the fourth group and 05 to 0A the last, in upper case and within braces.
  const char* const kUnknownText = "{DEADBEEF-0001-0002-0304-05060708090A}";
  struct TestCase {
    const char* description;
    std::function<void()> create;
  };
  // Both overloads must end in the same failure, whether the argument list is empty or not, since
  // no class is found that could judge the arguments.
  const TestCase kCases[] = {
      {"vector form, any version", [&] { QMF::CreateQMFObjectWithArgs(unknown, "", Args{}); }},
      {"vector form, with version",
       [&] { QMF::CreateQMFObjectWithArgs(unknown, "2.1.73.0", Args{}); }},
      {"counted form", [&] { QMF::CreateQMFObjectWithArgs(unknown, 1, QMF::Int32::Create(1)); }},
  };
  for (const TestCase& c : kCases) {
    const CQMFPtr<IException> e = CatchFrameworkException(c.create);
    ASSERT_TRUE(e) << c.description;
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ClassNotRegistered") << c.description;
    EXPECT_EQ(e->GetArgument(), kUnknownText) << c.description;
    EXPECT_NE(e->GetMessage().find(kUnknownText), std::string::npos) << c.description;
  }
}

// In-process factories. Each test registers its own and removes them again, so that the
// process-wide registry is left as the test found it.

const QMF_GUID kWidgetId(0x5EEDF00D, 0x1111, 0x2222, 0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44,
                         0x44);
constexpr const char* kWidgetVersion = "1.0.0.0";

// Which creation function ran, and the arguments it was given; reset by the fixture.
int g_firstCreations = 0;
// The creation functions are handed over by address and have no object to record into, so the
// tests read their calls from these globals.
int g_secondCreations = 0;
Args g_lastArgs;

// Copying the list takes a reference to each argument, so a test can compare identities after the
// call. CreateSecond differs only in its counter, which tells the tests which of two factories was
// used.
CQMFPtr<IObject> CreateFirst(const Args& args) {
  ++g_firstCreations;
  g_lastArgs = args;
  return CQMFPtr<IObject>(new AlphaBeta);
}

CQMFPtr<IObject> CreateSecond(const Args& args) {
  ++g_secondCreations;
  g_lastArgs = args;
  return CQMFPtr<IObject>(new AlphaBeta);
}

// Describes a class under the given identifier, always in version kWidgetVersion. A test passes
// another identifier to make a factory that lacks the widget class or one that claims a built-in
// class.
CQMFPtr<IType> WidgetType(QMF::Type::CreateWithArgsFunction create,
                          const QMF_GUID& id = kWidgetId) {
  return QMF::Type::Create("Tavix.Testing.Widget", "Tavix.Testing", "MTavix.Testing",
                           kWidgetVersion, id, nullptr, create);
}

class FactoryRegistrationTest : public LiveObjectTest {
 protected:
  // Registers a factory offering the given types and remembers it, so that TearDown removes it
  // even when a failed assertion ends the test early. Register factories through this method, or
  // they stay in the registry for later tests.
  CQMFPtr<InProcessFactory> Register(std::vector<CQMFPtr<IType>> types) {
    CQMFPtr<InProcessFactory> factory(new InProcessFactory(std::move(types)));
    QMF::RegisterFactory(factory);
    m_registered.push_back(factory);
    return factory;
  }

  // Gives the factory's index in the registry, or the number of registered factories if it is
  // absent. Tests compare two positions and do not expect fixed ones, since other factories may
  // already be registered.
  static std::size_t Position(const CQMFPtr<InProcessFactory>& factory) {
    const auto factories = QMF::GetRegisteredFactories();
    const auto it = std::find_if(factories.begin(), factories.end(),
                                 [&](const auto& f) { return f.IsSameObject(factory); });
    return static_cast<std::size_t>(it - factories.begin());
  }

  void TearDown() override {
    for (const CQMFPtr<InProcessFactory>& factory : m_registered) {
      // A test may have removed the factory itself. The second removal then just returns false,
      // which needs no handling here.
      QMF::UnregisterFactory(factory);
    }
    m_registered.clear();
    // The recorded arguments are still referenced from this global, which outlives the test. They
    // are let go before the base class's TearDown runs, as are the factories.
    g_lastArgs.clear();
    g_firstCreations = 0;
    g_secondCreations = 0;
    LiveObjectTest::TearDown();
  }

 private:
  std::vector<CQMFPtr<InProcessFactory>> m_registered;
};

TEST_F(FactoryRegistrationTest, RegisteredFactoryCreatesTheObjectFromTheArguments) {
  const CQMFPtr<InProcessFactory> factory = Register({WidgetType(&CreateFirst)});
  const Args args{QMF::Int32::Create(1), QMF::String::Create("two")};

  const CQMFPtr<IObject> widget = QMF::CreateQMFObjectWithArgs(kWidgetId, "", args);

  ASSERT_TRUE(CQMFPtr<IAlpha>(widget));
  EXPECT_EQ(factory->findByIdCalls, 1) << "an empty version asks for the class in any version";
  EXPECT_EQ(factory->findByIdAndVersionCalls, 0);
  // Asserted before indexing, because a creation function that never ran would leave the list
  // empty.
  ASSERT_EQ(g_lastArgs.size(), 2u);
  // Identity is compared, not value: the creation function must receive the caller's own objects,
  // and an equal copy of the boxed 1 would fail.
  EXPECT_TRUE(g_lastArgs[0].IsSameObject(args[0]));
  EXPECT_TRUE(g_lastArgs[1].IsSameObject(args[1]));
}

TEST_F(FactoryRegistrationTest, CountedFormPassesItsArgumentsInOrder) {
  Register({WidgetType(&CreateFirst)});
  const CQMFPtr<QMF::IInt32> first = QMF::Int32::Create(1);
  const CQMFPtr<QMF::IString> second = QMF::String::Create("two");

  // The count only describes the list and must not reach the creation function, which should see
  // two entries: the boxed 1, then "two".
  const CQMFPtr<IObject> widget = QMF::CreateQMFObjectWithArgs(kWidgetId, 2, first, second);

  EXPECT_TRUE(widget);
  ASSERT_EQ(g_lastArgs.size(), 2u);
  EXPECT_TRUE(g_lastArgs[0].IsSameObject(first));
  EXPECT_TRUE(g_lastArgs[1].IsSameObject(second));
}

TEST_F(FactoryRegistrationTest, VersionIsPassedToTheFactory) {
  const CQMFPtr<InProcessFactory> factory = Register({WidgetType(&CreateFirst)});

  EXPECT_TRUE(QMF::CreateQMFObjectWithArgs(kWidgetId, kWidgetVersion, Args{}));
  EXPECT_EQ(factory->findByIdAndVersionCalls, 1);
  EXPECT_EQ(factory->lastVersionAsked, kWidgetVersion);

  const CQMFPtr<IException> e =
      CatchFrameworkException([] { QMF::CreateQMFObjectWithArgs(kWidgetId, "9.9.9.9", Args{}); });
  ASSERT_TRUE(e) << "no factory has the class in that version";
  EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ClassNotRegistered");
  EXPECT_EQ(factory->lastVersionAsked, "9.9.9.9");
  EXPECT_EQ(g_firstCreations, 1);
}

TEST_F(FactoryRegistrationTest, FirstRegisteredFactoryThatHasTheClassCreatesIt) {
  // Differs from kWidgetId only in the last byte, 45 instead of 44, so a lookup that compared just
  // part of the identifier would pick the wrong factory.
  const QMF_GUID otherId(0x5EEDF00D, 0x1111, 0x2222, 0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44,
                         0x45);
  const CQMFPtr<InProcessFactory> without = Register({WidgetType(&CreateSecond, otherId)});
  const CQMFPtr<InProcessFactory> first = Register({WidgetType(&CreateFirst)});
  const CQMFPtr<InProcessFactory> second = Register({WidgetType(&CreateSecond)});
  EXPECT_LT(Position(without), Position(first));
  EXPECT_LT(Position(first), Position(second));

  // The search should ask `without`, get nothing, ask `first` and stop. That gives the call counts
  // 1, 1 and 0, and one run of CreateFirst.
  EXPECT_TRUE(QMF::CreateQMFObjectWithArgs(kWidgetId, "", Args{}));

  EXPECT_EQ(without->findByIdCalls, 1) << "a factory without the class is asked and passed over";
  EXPECT_EQ(first->findByIdCalls, 1);
  EXPECT_EQ(second->findByIdCalls, 0) << "the search stops at the first factory that has it";
  EXPECT_EQ(g_firstCreations, 1);
  EXPECT_EQ(g_secondCreations, 0);
}

TEST_F(FactoryRegistrationTest, BuiltInExceptionClassIsFoundBeforeAnyFactory) {
  // This factory claims the exception class's identifier. Were registered factories asked first,
  // CreateFirst would run and return an AlphaBeta where an exception is wanted.
  const CQMFPtr<InProcessFactory> impostor =
      Register({WidgetType(&CreateFirst, QMF::GetExceptionClassId())});

  const CQMFPtr<IException> e(
      QMF::CreateQMFObjectWithArgs(QMF::GetExceptionClassId(), "", ExceptionArgs(false)));

  EXPECT_TRUE(e);
  EXPECT_EQ(impostor->findByIdCalls, 0);
  EXPECT_EQ(g_firstCreations, 0);
}

TEST_F(FactoryRegistrationTest, UnregisteredFactoryIsNoLongerAsked) {
  const CQMFPtr<InProcessFactory> factory = Register({WidgetType(&CreateFirst)});
  // Taken after registration, so removing the one factory must bring the size to exactly one less.
  const std::size_t registeredCount = QMF::GetRegisteredFactories().size();

  EXPECT_TRUE(QMF::UnregisterFactory(factory));
  EXPECT_FALSE(QMF::UnregisterFactory(factory)) << "it is no longer registered";
  EXPECT_EQ(QMF::GetRegisteredFactories().size(), registeredCount - 1);

  const CQMFPtr<IException> e =
      CatchFrameworkException([] { QMF::CreateQMFObjectWithArgs(kWidgetId, "", Args{}); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ClassNotRegistered");
  EXPECT_EQ(factory->findByIdCalls, 0);
}

TEST_F(FactoryRegistrationTest, NullFactoryIsIgnored) {
  const std::size_t registeredCount = QMF::GetRegisteredFactories().size();
  // Neither call may fail on null: registering adds no entry, and removing reports that nothing
  // was removed.
  QMF::RegisterFactory(nullptr);
  EXPECT_EQ(QMF::GetRegisteredFactories().size(), registeredCount);
  EXPECT_FALSE(QMF::UnregisterFactory(nullptr));
}

TEST_F(FactoryRegistrationTest, RegistryHoldsAReferenceUntilTheFactoryIsRemoved) {
  // No class is looked up here, so a factory without types will do; only its reference count
  // matters.
  const CQMFPtr<InProcessFactory> factory = Register({});
  EXPECT_EQ(RefCount(factory.Get()), 3u) << "the test's two pointers and the registry's";
  QMF::UnregisterFactory(factory);
  EXPECT_EQ(RefCount(factory.Get()), 2u);
}

}  // namespace
}  // namespace Tavix::Testing
