// The first calls of the type-record functions of the module's three classes, made by many
// threads at once. This executable holds this one test, so that these calls are the process's
// first: the function-local constants are built exactly then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tavix/QMF/QMF.h"
#include "calibration/CalibrationTOFUtilities.h"
#include "calibration/CalibrationUtilities.h"
#include "framework/Factory/ClassFactory.h"
#include "hardening/ThreadGate.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

// Many more threads than cores, so that several arrive while the first is still building.
constexpr int kThreadCount = 32;

using GetStaticTypeFunction = QMF::CQMFPtr<QMF::IType> (*)();

struct TestCase {
  const char* fullName;            // the record's full type name
  const char* guid;                // its identifier, registry form
  const char* libraryName;         // its library name
  GetStaticTypeFunction function;  // the class's GetStaticType
};

const TestCase kCases[] = {
    // The two components: their values are function-local constants built on the first call.
    {"Tavix.CCO.Utilities.CalibrationTOFUtilities", "{835056C9-3EA3-4763-8667-E63888C2D498}",
     "Tavix.CCO.Utilities", &CCO::Utilities::CalibrationTOFUtilities::GetStaticType},
    {"Tavix.CCO.Utilities.CalibrationUtilities", "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}",
     "Tavix.CCO.Utilities", &CCO::Utilities::CalibrationUtilities::GetStaticType},
    // The factory: its values are built anew on every call.
    {"Tavix.QMF.Factory.ClassFactory", "{F5F4EFC5-B1E0-4D7C-A97B-CAC7C4F6D878}",
     "Tavix.CCO.Transformation", &QMF::Factory::ClassFactory::GetStaticType},
};

class FirstCallTest : public LiveObjectTest {};

TEST_F(FirstCallTest, ConcurrentFirstCallsOfEveryGetStaticTypeAllGiveTheFullRecord) {
  const std::vector<std::string> failures = RunOnThreads(kThreadCount, [](int thread) {
    // Each thread starts with a different class, so that all three are first called at once.
    std::string failure;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
      const TestCase& c = kCases[(i + static_cast<std::size_t>(thread)) % std::size(kCases)];
      const QMF::CQMFPtr<QMF::IType> type = c.function();
      if (!type || type->GetFullName() != c.fullName ||
          QMF::GuidToString(type->GetGuid()) != c.guid || type->GetLibraryName() != c.libraryName ||
          type->GetVersion() != "2.1.73.0" || !static_cast<bool>(type->IsCreatable())) {
        failure += std::string(" wrong record for ") + c.fullName;
      }
    }
    return failure;
  });
  for (std::size_t thread = 0; thread < failures.size(); ++thread) {
    EXPECT_EQ(failures[thread], "") << "thread " << thread;
  }
}

}  // namespace
}  // namespace Tavix::Testing
