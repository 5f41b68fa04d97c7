// Tests across a real module boundary: the sample module, loaded with LoadModule as a host loads
// the product modules, creates objects that this executable cross-casts to interfaces of the
// framework and of a test library, compares with framework values, and throws framework
// exceptions that this executable catches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SampleInterfaces.h"
#include "Tavix/QMF/QMF.h"
#include "TestModulePaths.h"
#include "support/CatchException.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFDynPtr;
using QMF::CQMFPtr;
using QMF::IException;
using QMF::IObject;
using Args = std::vector<CQMFPtr<IObject>>;

class ModuleBoundaryTest : public LiveObjectTest {
 protected:
  // The module's factory stays registered for the rest of the process, so it is made before the
  // live-object count of the first test is taken.
  static void SetUpTestSuite() {
    const CQMFPtr<IException> e =
        CatchFrameworkException([] { s_factory = QMF::LoadModule(kSampleModulePath); });
    if (e) s_loadFailure = e->GetMessage();
  }
  static void TearDownTestSuite() { s_factory.Reset(); }

  void SetUp() override {
    ASSERT_TRUE(s_factory) << "the sample module did not load: " << s_loadFailure;
    LiveObjectTest::SetUp();
  }

  static CQMFPtr<IObject> NewGreeter(const char* greeting) {
    return QMF::CreateQMFObjectWithArgs(SampleGreeterClassId(), kSampleVersion,
                                        Args{QMF::String::Create(greeting)});
  }

  static CQMFPtr<QMF::IObjectFactory> s_factory;
  static std::string s_loadFailure;
};

CQMFPtr<QMF::IObjectFactory> ModuleBoundaryTest::s_factory;
std::string ModuleBoundaryTest::s_loadFailure;

TEST_F(ModuleBoundaryTest, LoadingTheSamePathAgainGivesTheFactoryRegisteredTheFirstTime) {
  const CQMFPtr<QMF::IObjectFactory> again = QMF::LoadModule(kSampleModulePath);

  EXPECT_TRUE(again.IsSameObject(s_factory));
  const auto factories = QMF::GetRegisteredFactories();
  EXPECT_EQ(std::count_if(factories.begin(), factories.end(),
                          [](const auto& f) { return f.IsSameObject(s_factory); }),
            1)
      << "the factory is registered once";
}

TEST_F(ModuleBoundaryTest, ModuleObjectCrossCastsToTheInterfacesItHasAndNoOther) {
  const std::size_t liveBefore = QMF::GetLiveObjectCount();
  const CQMFPtr<IObject> object = NewGreeter("Hi");
  EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore + 1) << "module objects count as live";

  // An interface of a test library, and framework interfaces.
  const CQMFPtr<ISampleGreeter> greeter(object);
  const CQMFDynPtr<QMF::IString> text(greeter);
  const CQMFDynPtr<QMF::IComparable> comparable(text);
  const CQMFDynPtr<QMF::IInt32> absent(greeter);

  ASSERT_TRUE(greeter);
  ASSERT_TRUE(text);
  EXPECT_TRUE(comparable);
  EXPECT_FALSE(absent);
  EXPECT_EQ(greeter->Greet("there"), "Hi, there");
  EXPECT_EQ(text->GetValue(), "Hi");
  EXPECT_TRUE(greeter.IsSameObject(object) && text.IsSameObject(object) &&
              comparable.IsSameObject(object));
  EXPECT_EQ(RefCount(object.Get()), 4u);
}

TEST_F(ModuleBoundaryTest, ModuleObjectsAndFrameworkValuesCompareBothWays) {
  const CQMFDynPtr<QMF::IComparable> greeting(NewGreeter("Hi"));
  ASSERT_TRUE(greeting);

  // The module cross-casts a framework string; the framework cross-casts the module's object.
  EXPECT_EQ(greeting->CompareTo(QMF::String::Create("Hi")), 0);
  EXPECT_LT(greeting->CompareTo(QMF::String::Create("Hj")), 0);
  EXPECT_EQ(QMF::String::Create("Hi")->CompareTo(greeting), 0);
  EXPECT_GT(QMF::String::Create("Hj")->CompareTo(greeting), 0);
  EXPECT_NE(greeting->CompareTo(QMF::Int32::Create(0)), 0);
}

TEST_F(ModuleBoundaryTest, ExceptionThrownInsideTheModuleIsCaughtHere) {
  const CQMFPtr<ISampleGreeter> greeter(NewGreeter("Hi"));
  ASSERT_TRUE(greeter);

  const CQMFPtr<IException> e = CatchFrameworkException([&] { greeter->Fail("on purpose"); });

  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetComponent(), "SampleModule");
  EXPECT_EQ(e->GetFunction(), "Tavix::Testing::SampleModule::SampleGreeter::Fail");
  EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.InvalidOperation");
  EXPECT_EQ(e->GetArgument(), "on purpose");
}

TEST_F(ModuleBoundaryTest, ExceptionOfTheModulesCreationFunctionPassesThroughTheFramework) {
  struct TestCase {
    const char* description;
    Args args;  // creation arguments the greeter refuses
  };
  const TestCase kCases[] = {
      {"a number for the greeting", Args{QMF::Int32::Create(1)}},
      {"two strings", Args{QMF::String::Create("a"), QMF::String::Create("b")}},
      {"a null argument", Args{nullptr}},
  };
  for (const TestCase& c : kCases) {
    const CQMFPtr<IException> e = CatchFrameworkException(
        [&] { QMF::CreateQMFObjectWithArgs(SampleGreeterClassId(), kSampleVersion, c.args); });
    ASSERT_TRUE(e) << c.description;
    EXPECT_EQ(e->GetComponent(), "SampleModule") << c.description;
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.InvalidArgument") << c.description;
  }
}

TEST_F(ModuleBoundaryTest, ModuleFactoryFindsAndCreatesItsTypes) {
  const CQMFPtr<QMF::IType> type = s_factory->FindType(SampleGreeterClassId());
  ASSERT_TRUE(type);
  EXPECT_EQ(type->GetFullName(), "Tavix.Testing.SampleModule.SampleGreeter");
  EXPECT_EQ(type->GetVersion(), kSampleVersion);
  EXPECT_FALSE(s_factory->FindType(SampleGreeterClassId(), "0.0.0.0"));

  const CQMFPtr<ISampleGreeter> greeter(s_factory->CreateInstance(SampleGreeterClassId()));
  ASSERT_TRUE(greeter);
  EXPECT_EQ(greeter->Greet("world"), "Hello, world");
  // CQMF::ToString in the framework library reads the record the module makes.
  EXPECT_EQ(greeter->ToString(), "Tavix.Testing.SampleModule.SampleGreeter");

  const CQMFPtr<IException> e =
      CatchFrameworkException([] { s_factory->CreateInstance(QMF::GetExceptionClassId()); });
  ASSERT_TRUE(e) << "the module's factory has no exception class";
  EXPECT_EQ(e->GetId(), "KeyNotFound");
}

}  // namespace
}  // namespace Tavix::Testing
