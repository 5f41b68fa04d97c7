// Reference-count balance of all 27 operations of CalibrationUtilities and
// CalibrationTOFUtilities, on normal return and when an object they call throws: every reference
// an operation takes is given back, whatever the way out.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "calibration/CalibrationUtilities.h"
#include "hardening/ComponentSource.h"
#include "hardening/HardeningFakes.h"
#include "support/FakeChain.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IObject;
using TransformatorPtr = CQMFPtr<CCO::ICalibrationTransformator>;

/// Which call of the chain throws a framework exception.
enum class Fault {
  kNone,
  kConversion,     // RawToMass and RawToMassVector of the plain transformator
  kGetDecorated,   // GetDecoratedTransformator of the innermost decorator
  kSetDecorated,   // SetDecoratedTransformator of every decorator
  kSetUpperBound,  // SetUpper...Bound of every checker (after the lower bound was set)
  kGetUpperBound,  // GetUpper...Bound of every checker (after the lower bound was read)
  kGetConstants,   // GetCalibrationConstants of the plain transformator
  kGetConstant,    // the getter of constant 3 (after constants 1 and 2 were read)
  kSetConstant,    // the setter of constant 3 (after constants 1 and 2 were set)
  kCreation,       // the framework's creation of a new checker
};

/// What the plain transformator's constants object is.
enum class Constants { kNone, kTOF1, kTOF2 };

/// The objects of one chain, held by the test once each, outermost first; the outermost level is
/// held once more, as the argument the operations are given.
struct Chain {
  std::vector<CQMFPtr<IObject>> objects;
  TransformatorPtr outermost;
};

/// Builds the chain of `letters`, outermost first: 'D' FakeDecorator, 'R' FakeRawBoundsChecker,
/// 'I' FakeIndexBoundsChecker, 'H' FakeHPC, 'T' the plain transformator that ends it; then arms
/// `fault` and gives the plain transformator `constants`.
Chain BuildChain(const std::string& letters, Fault fault, Constants constants) {
  Chain chain;
  TransformatorPtr inner;
  CQMFPtr<FakeDecorator> innermostDecorator;
  for (auto letter = letters.rbegin(); letter != letters.rend(); ++letter) {
    CQMFPtr<FakeDecorator> decorator;
    switch (*letter) {
      case 'T': {
        CQMFPtr<ConstantsFailingTransformator> plain = MakeFake<ConstantsFailingTransformator>();
        plain->throwOnConversion = fault == Fault::kConversion;
        plain->throwOnGetConstants = fault == Fault::kGetConstants;
        if (constants != Constants::kNone) {
          CQMFPtr<CCO::ICalibrationConstantsFunctional> object;
          if (constants == Constants::kTOF1) {
            CQMFPtr<FakeTOF1Constants> tof1 = MakeFake<FakeTOF1Constants>();
            tof1->throwOnGet = fault == Fault::kGetConstant ? 3 : 0;
            tof1->throwOnSet = fault == Fault::kSetConstant ? 3 : 0;
            object = tof1;
          } else {
            CQMFPtr<FakeTOF2Constants> tof2 = MakeFake<FakeTOF2Constants>();
            tof2->throwOnGet = fault == Fault::kGetConstant ? 3 : 0;
            tof2->throwOnSet = fault == Fault::kSetConstant ? 3 : 0;
            object = tof2;
          }
          plain->constants = object;
          chain.objects.insert(chain.objects.begin(), CQMFPtr<IObject>(object));
        }
        inner = AsTransformator(plain);
        chain.objects.insert(chain.objects.begin(), CQMFPtr<IObject>(plain));
        continue;
      }
      case 'D':
        decorator = MakeFake<FakeDecorator>(inner);
        break;
      case 'R': {
        CQMFPtr<FakeRawBoundsChecker> checker = MakeFake<FakeRawBoundsChecker>(inner);
        checker->bounds.throwOnSetUpper = fault == Fault::kSetUpperBound;
        checker->bounds.throwOnGetUpper = fault == Fault::kGetUpperBound;
        decorator = checker;
        break;
      }
      case 'I': {
        CQMFPtr<FakeIndexBoundsChecker> checker = MakeFake<FakeIndexBoundsChecker>(inner);
        checker->bounds.throwOnSetUpper = fault == Fault::kSetUpperBound;
        checker->bounds.throwOnGetUpper = fault == Fault::kGetUpperBound;
        decorator = checker;
        break;
      }
      case 'H':
        decorator = MakeFake<FakeHPC>(inner);
        break;
      default:
        ADD_FAILURE() << "unknown chain letter " << *letter;
        return chain;
    }
    decorator->throwOnSetDecorated = fault == Fault::kSetDecorated;
    if (!innermostDecorator) innermostDecorator = decorator;
    inner = AsTransformator(decorator);
    chain.objects.insert(chain.objects.begin(), CQMFPtr<IObject>(decorator));
  }
  if (fault == Fault::kGetDecorated && innermostDecorator) {
    innermostDecorator->throwOnGetDecorated = true;
  }
  chain.outermost = inner;
  return chain;
}

/// Switches every armed fault of the chain off, so that it can be walked for the bookkeeping.
void DisarmFaults(const Chain& chain) {
  for (const CQMFPtr<IObject>& object : chain.objects) {
    if (auto* plain = dynamic_cast<ConstantsFailingTransformator*>(object.Get())) {
      plain->throwOnConversion = false;
      plain->throwOnGetConstants = false;
    }
    if (auto* decorator = dynamic_cast<FakeDecorator*>(object.Get())) {
      decorator->throwOnGetDecorated = false;
      decorator->throwOnSetDecorated = false;
    }
  }
}

/// The references the chain's own links hold on `target`: one for every decorator among
/// `objects` that wraps it and one for every plain transformator whose constants object it is.
/// Read from the fakes' fields, so that reading takes no reference itself.
std::uint32_t LinkReferences(const std::vector<const IObject*>& objects, const IObject* target) {
  const void* targetAddress = target->GetBaseAddress();
  std::uint32_t links = 0;
  for (const IObject* object : objects) {
    if (const auto* decorator = dynamic_cast<const FakeDecorator*>(object)) {
      if (decorator->decorated.GetBaseAddress() == targetAddress) ++links;
    }
    if (const auto* plain = dynamic_cast<const FakeTransformator*>(object)) {
      if (plain->constants.GetBaseAddress() == targetAddress) ++links;
    }
  }
  return links;
}

/// Expects that every reference to the chain's objects (and to a new object the result hands
/// over) is accounted for: one held by the test for each chain object and one more for the
/// outermost level, one for each link of the chain, and one for the result.
void ExpectEveryReferenceAccountedFor(const Chain& chain, const CQMFPtr<IObject>& result,
                                      const std::string& when) {
  std::vector<const IObject*> objects;
  for (const CQMFPtr<IObject>& object : chain.objects) objects.push_back(object.Get());
  bool resultIsNew = static_cast<bool>(result);
  for (const IObject* object : objects) {
    if (object->GetBaseAddress() == result.GetBaseAddress()) resultIsNew = false;
  }
  if (resultIsNew) objects.push_back(result.Get());

  for (std::size_t i = 0; i < objects.size(); ++i) {
    const IObject* object = objects[i];
    const bool isChainObject = i < chain.objects.size();
    const void* address = object->GetBaseAddress();
    const std::uint32_t expected =
        (isChainObject ? 1U : 0U) + (address == chain.outermost.GetBaseAddress() ? 1U : 0U) +
        LinkReferences(objects, object) + (address == result.GetBaseAddress() ? 1U : 0U);
    EXPECT_EQ(RefCount(object), expected)
        << when << ": " << object->ToString() << (isChainObject ? " (chain object " : " (new, ")
        << i << ")";
  }
}

/// Runs one operation on the chain's outermost level; returns the pointer result as IObject, or
/// null for operations that hand out no pointer.
using Call = CQMFPtr<IObject> (*)(const Components&, const TransformatorPtr&);

CQMFPtr<IObject> None() { return nullptr; }
template <class T>
CQMFPtr<IObject> Object(const CQMFPtr<T>& pointer) {
  return pointer ? CQMFPtr<IObject>(pointer) : nullptr;
}

const std::vector<double> kRawValues{1.0, 2.0, 3.0};
const std::vector<double> kReferenceMasses{1.0, 2.5, 2.5};

struct TestCase {
  const char* operation;  // the operation under test, for messages
  const char* chain;      // the chain it is given, outermost first (see BuildChain)
  Constants constants;    // the plain transformator's constants object
  Fault fault;            // the call that throws
  bool expectThrow;       // whether a framework exception reaches the caller
  Call call;              // the call of the operation
};

// The cases of ICalibrationUtilities, slot by slot. Each operation runs once on the path that
// takes the most references (a walk through several levels, a splice, a newly created checker)
// and once with a fault at the point where it holds the most of them.
const TestCase kUtilitiesCases[] = {
    // Slot 0: the walk holds the current level and its decorator view when a level throws.
    {"GetInnermostTransformator", "DRIHT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->GetInnermostTransformator(t));
     }},
    {"GetInnermostTransformator", "DRIHT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->GetInnermostTransformator(t));
     }},
    // Slots 1 to 5: the single conversions let the failure through, the deviation figures catch
    // it and return their sentinel.
    {"GetMassErrorsPpm", "DT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       std::vector<double> errors;
       c.utilities->GetMassErrorsPpm(t, kRawValues, kReferenceMasses, errors);
       return None();
     }},
    {"GetMassErrorsPpm", "DT", Constants::kNone, Fault::kConversion, true,
     [](const Components& c, const TransformatorPtr& t) {
       std::vector<double> errors;
       c.utilities->GetMassErrorsPpm(t, kRawValues, kReferenceMasses, errors);
       return None();
     }},
    {"GetMassErrorPpm", "DT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->GetMassErrorPpm(t, 1.0, 1.5);
       return None();
     }},
    {"GetMassErrorPpm", "DT", Constants::kNone, Fault::kConversion, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->GetMassErrorPpm(t, 1.0, 1.5);
       return None();
     }},
    {"GetMassErrorStdDev", "DT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->GetMassErrorStdDev(t, kRawValues, kReferenceMasses);
       return None();
     }},
    {"GetMassErrorStdDev", "DT", Constants::kNone, Fault::kConversion, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->GetMassErrorStdDev(t, kRawValues, kReferenceMasses);
       return None();
     }},
    {"GetMassErrorStdDevPpmUnbiased", "DT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->GetMassErrorStdDevPpmUnbiased(t, kRawValues, kReferenceMasses, 1);
       return None();
     }},
    {"GetMassErrorStdDevPpmUnbiased", "DT", Constants::kNone, Fault::kConversion, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->GetMassErrorStdDevPpmUnbiased(t, kRawValues, kReferenceMasses, 1);
       return None();
     }},
    {"GetMassErrorStdDevPpm", "DT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->GetMassErrorStdDevPpm(t, kRawValues, kReferenceMasses);
       return None();
     }},
    {"GetMassErrorStdDevPpm", "DT", Constants::kNone, Fault::kConversion, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->GetMassErrorStdDevPpm(t, kRawValues, kReferenceMasses);
       return None();
     }},
    // Slots 6 to 10: a checker below a decorator is found, changed in place or spliced out; a
    // chain without one gets a new checker from the framework around all of it.
    {"SetRawBounds", "DRT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetRawBounds(t, 1.0, 2.0));
     }},
    {"SetRawBounds", "DHT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetRawBounds(t, 1.0, 2.0));
     }},
    {"SetRawBounds", "DRT", Constants::kNone, Fault::kSetUpperBound, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetRawBounds(t, 1.0, 2.0));
     }},
    {"SetRawBounds", "DHT", Constants::kNone, Fault::kCreation, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetRawBounds(t, 1.0, 2.0));
     }},
    {"SetRawBounds", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetRawBounds(t, 1.0, 2.0));
     }},
    {"RemoveRawBoundsChecker", "DIRT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveRawBoundsChecker(t));
     }},
    {"RemoveRawBoundsChecker", "RT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveRawBoundsChecker(t));
     }},
    {"RemoveRawBoundsChecker", "DIRT", Constants::kNone, Fault::kSetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveRawBoundsChecker(t));
     }},
    {"RemoveRawBoundsChecker", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveRawBoundsChecker(t));
     }},
    {"GetRawBounds", "DRT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       double lower = 0.0;
       double upper = 0.0;
       c.utilities->GetRawBounds(t, lower, upper);
       return None();
     }},
    {"GetRawBounds", "DRT", Constants::kNone, Fault::kGetUpperBound, true,
     [](const Components& c, const TransformatorPtr& t) {
       double lower = 0.0;
       double upper = 0.0;
       c.utilities->GetRawBounds(t, lower, upper);
       return None();
     }},
    {"HasRawBoundsChecker", "DIRT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->HasRawBoundsChecker(t);
       return None();
     }},
    {"HasRawBoundsChecker", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->HasRawBoundsChecker(t);
       return None();
     }},
    {"FindRawBoundsChecker", "DIRT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->FindRawBoundsChecker(t));
     }},
    {"FindRawBoundsChecker", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->FindRawBoundsChecker(t));
     }},
    // Slots 11 to 17: the same paths for index-bounds checkers, in both bound forms.
    {"SetIndexBounds", "DIT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetIndexBounds(t, 1, 2));
     }},
    {"SetIndexBounds", "DRT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetIndexBounds(t, 1, 2));
     }},
    {"SetIndexBounds", "DIT", Constants::kNone, Fault::kSetUpperBound, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetIndexBounds(t, 1, 2));
     }},
    {"SetIndexBounds", "DRT", Constants::kNone, Fault::kCreation, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetIndexBounds(t, 1, 2));
     }},
    {"SetIndexBoundsReal64", "DIT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetIndexBoundsReal64(t, 1.5, 2.5));
     }},
    {"SetIndexBoundsReal64", "DRT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetIndexBoundsReal64(t, 1.5, 2.5));
     }},
    {"SetIndexBoundsReal64", "DIT", Constants::kNone, Fault::kSetUpperBound, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetIndexBoundsReal64(t, 1.5, 2.5));
     }},
    {"SetIndexBoundsReal64", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->SetIndexBoundsReal64(t, 1.5, 2.5));
     }},
    {"GetIndexBounds", "DIT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       std::int32_t lower = 0;
       std::int32_t upper = 0;
       c.utilities->GetIndexBounds(t, lower, upper);
       return None();
     }},
    {"GetIndexBounds", "DIT", Constants::kNone, Fault::kGetUpperBound, true,
     [](const Components& c, const TransformatorPtr& t) {
       std::int32_t lower = 0;
       std::int32_t upper = 0;
       c.utilities->GetIndexBounds(t, lower, upper);
       return None();
     }},
    {"GetIndexBoundsReal64", "DIT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       double lower = 0.0;
       double upper = 0.0;
       c.utilities->GetIndexBoundsReal64(t, lower, upper);
       return None();
     }},
    {"GetIndexBoundsReal64", "DIT", Constants::kNone, Fault::kGetUpperBound, true,
     [](const Components& c, const TransformatorPtr& t) {
       double lower = 0.0;
       double upper = 0.0;
       c.utilities->GetIndexBoundsReal64(t, lower, upper);
       return None();
     }},
    {"RemoveIndexBoundsChecker", "DRIT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveIndexBoundsChecker(t));
     }},
    {"RemoveIndexBoundsChecker", "IT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveIndexBoundsChecker(t));
     }},
    {"RemoveIndexBoundsChecker", "DRIT", Constants::kNone, Fault::kSetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveIndexBoundsChecker(t));
     }},
    {"RemoveIndexBoundsChecker", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveIndexBoundsChecker(t));
     }},
    {"HasIndexBoundsChecker", "DRIT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->HasIndexBoundsChecker(t);
       return None();
     }},
    {"HasIndexBoundsChecker", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->HasIndexBoundsChecker(t);
       return None();
     }},
    {"FindIndexBoundsChecker", "DRIT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->FindIndexBoundsChecker(t));
     }},
    {"FindIndexBoundsChecker", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->FindIndexBoundsChecker(t));
     }},
    // Slots 18 to 20: HPC transformators, found through other decorators and spliced out.
    {"HasTransformatorHPC", "DIHT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->HasTransformatorHPC(t);
       return None();
     }},
    {"HasTransformatorHPC", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.utilities->HasTransformatorHPC(t);
       return None();
     }},
    {"FindTransformatorHPC", "DIHT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->FindTransformatorHPC(t));
     }},
    {"FindTransformatorHPC", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->FindTransformatorHPC(t));
     }},
    {"RemoveTransformatorHPC", "DIHT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveTransformatorHPC(t));
     }},
    {"RemoveTransformatorHPC", "HT", Constants::kNone, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveTransformatorHPC(t));
     }},
    {"RemoveTransformatorHPC", "DIHT", Constants::kNone, Fault::kSetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveTransformatorHPC(t));
     }},
    {"RemoveTransformatorHPC", "DDT", Constants::kNone, Fault::kGetDecorated, true,
     [](const Components& c, const TransformatorPtr& t) {
       return Object(c.utilities->RemoveTransformatorHPC(t));
     }},
};

// The cases of ICalibrationTOFUtilities. The constants operations hold the transformator and the
// constants object's TOF view; they fail when the transformator or the constants object throws
// midway, and throw their own framework exception (made through CreateQMFObjectWithArgs from
// boxed values) for a constants object of the wrong kind.
const TestCase kTOFCases[] = {
    // Slots 0 and 1 call no object: a normal return is their only way out.
    {"ScaledReciprocalA", "T", Constants::kTOF2, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr&) {
       c.tof->ScaledReciprocalA(4.0);
       return None();
     }},
    {"ScaledReciprocalB", "T", Constants::kTOF2, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr&) {
       c.tof->ScaledReciprocalB(4.0);
       return None();
     }},
    // Slot 2: the TOF2 read.
    {"GetMainCalibConstants (TOF2)", "DT", Constants::kTOF2, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       double k[kTOF2ConstantCount] = {};
       c.tof->GetMainCalibConstants(t, k[0], k[1], k[2], k[3], k[4]);
       return None();
     }},
    {"GetMainCalibConstants (TOF2)", "DT", Constants::kTOF2, Fault::kGetConstant, true,
     [](const Components& c, const TransformatorPtr& t) {
       double k[kTOF2ConstantCount] = {};
       c.tof->GetMainCalibConstants(t, k[0], k[1], k[2], k[3], k[4]);
       return None();
     }},
    {"GetMainCalibConstants (TOF2)", "DT", Constants::kTOF2, Fault::kGetConstants, true,
     [](const Components& c, const TransformatorPtr& t) {
       double k[kTOF2ConstantCount] = {};
       c.tof->GetMainCalibConstants(t, k[0], k[1], k[2], k[3], k[4]);
       return None();
     }},
    {"GetMainCalibConstants (TOF2)", "DT", Constants::kTOF1, Fault::kNone, true,
     [](const Components& c, const TransformatorPtr& t) {
       double k[kTOF2ConstantCount] = {};
       c.tof->GetMainCalibConstants(t, k[0], k[1], k[2], k[3], k[4]);
       return None();
     }},
    // Slot 3: the TOF1 read.
    {"GetMainCalibConstants (TOF1)", "DT", Constants::kTOF1, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       double k[kTOF2ConstantCount] = {};
       c.tof->GetMainCalibConstants(t, k[0], k[1], k[2]);
       return None();
     }},
    {"GetMainCalibConstants (TOF1)", "DT", Constants::kTOF2, Fault::kGetConstant, true,
     [](const Components& c, const TransformatorPtr& t) {
       double k[kTOF2ConstantCount] = {};
       c.tof->GetMainCalibConstants(t, k[0], k[1], k[2]);
       return None();
     }},
    {"GetMainCalibConstants (TOF1)", "DT", Constants::kTOF1, Fault::kGetConstants, true,
     [](const Components& c, const TransformatorPtr& t) {
       double k[kTOF2ConstantCount] = {};
       c.tof->GetMainCalibConstants(t, k[0], k[1], k[2]);
       return None();
     }},
    {"GetMainCalibConstants (TOF1)", "DT", Constants::kNone, Fault::kNone, true,
     [](const Components& c, const TransformatorPtr& t) {
       double k[kTOF2ConstantCount] = {};
       c.tof->GetMainCalibConstants(t, k[0], k[1], k[2]);
       return None();
     }},
    // Slot 4: the TOF2 write.
    {"SetMainCalibConstants (TOF2)", "DT", Constants::kTOF2, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.tof->SetMainCalibConstants(t, 6.0, 7.0, 8.0, 9.0, 10.0);
       return None();
     }},
    {"SetMainCalibConstants (TOF2)", "DT", Constants::kTOF2, Fault::kSetConstant, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.tof->SetMainCalibConstants(t, 6.0, 7.0, 8.0, 9.0, 10.0);
       return None();
     }},
    {"SetMainCalibConstants (TOF2)", "DT", Constants::kTOF2, Fault::kGetConstants, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.tof->SetMainCalibConstants(t, 6.0, 7.0, 8.0, 9.0, 10.0);
       return None();
     }},
    {"SetMainCalibConstants (TOF2)", "DT", Constants::kTOF1, Fault::kNone, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.tof->SetMainCalibConstants(t, 6.0, 7.0, 8.0, 9.0, 10.0);
       return None();
     }},
    // Slot 5: the TOF1 write.
    {"SetMainCalibConstants (TOF1)", "DT", Constants::kTOF1, Fault::kNone, false,
     [](const Components& c, const TransformatorPtr& t) {
       c.tof->SetMainCalibConstants(t, 6.0, 7.0, 8.0);
       return None();
     }},
    {"SetMainCalibConstants (TOF1)", "DT", Constants::kTOF2, Fault::kSetConstant, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.tof->SetMainCalibConstants(t, 6.0, 7.0, 8.0);
       return None();
     }},
    {"SetMainCalibConstants (TOF1)", "DT", Constants::kTOF1, Fault::kGetConstants, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.tof->SetMainCalibConstants(t, 6.0, 7.0, 8.0);
       return None();
     }},
    {"SetMainCalibConstants (TOF1)", "DT", Constants::kNone, Fault::kNone, true,
     [](const Components& c, const TransformatorPtr& t) {
       c.tof->SetMainCalibConstants(t, 6.0, 7.0, 8.0);
       return None();
     }},
};

/// Runs every case on the components of one source (in-process, or the loaded module).
class RefCountBalanceTest : public ::testing::TestWithParam<ComponentSource> {
 protected:
  static void SetUpTestSuite() { PrepareComponentSource(ComponentSource::kLoadedModule); }

  void SetUp() override {
    m_components = MakeComponents(GetParam());
    // The component objects are the test's own; only what the cases build is counted.
    m_liveAtStart = QMF::GetLiveObjectCount();
  }
  void TearDown() override {
    FakeCheckerFactoryRegistration::FailCreation(false);
    m_components = Components{};
  }

  void RunCases(const TestCase* begin, const TestCase* end) {
    for (const TestCase* c = begin; c != end; ++c) {
      const std::string name = std::string(c->operation) + " on " + c->chain + " with fault " +
                               std::to_string(static_cast<int>(c->fault));
      const std::size_t liveBefore = QMF::GetLiveObjectCount();
      {
        Chain chain = BuildChain(c->chain, c->fault, c->constants);
        ExpectEveryReferenceAccountedFor(chain, nullptr, name + ", before the call");
        FakeCheckerFactoryRegistration::FailCreation(c->fault == Fault::kCreation);
        CQMFPtr<IObject> result;
        bool threw = false;
        try {
          result = c->call(m_components, chain.outermost);
        } catch (const CQMFPtr<QMF::IException>&) {
          threw = true;
        }
        FakeCheckerFactoryRegistration::FailCreation(false);
        EXPECT_EQ(threw, c->expectThrow) << name;
        DisarmFaults(chain);
        ExpectEveryReferenceAccountedFor(chain, result, name + ", after the call");
      }
      EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore) << name << " left objects alive";
    }
    EXPECT_EQ(QMF::GetLiveObjectCount(), m_liveAtStart);
  }

  Components m_components;
  std::size_t m_liveAtStart = 0;
  FakeCheckerFactoryRegistration m_checkerFactory;
};

TEST_P(RefCountBalanceTest, CalibrationUtilitiesGivesBackEveryReferenceOnEveryWayOut) {
  RunCases(std::begin(kUtilitiesCases), std::end(kUtilitiesCases));
}

TEST_P(RefCountBalanceTest, CalibrationTOFUtilitiesGivesBackEveryReferenceOnEveryWayOut) {
  RunCases(std::begin(kTOFCases), std::end(kTOFCases));
}

INSTANTIATE_TEST_SUITE_P(BothSources, RefCountBalanceTest,
                         ::testing::Values(ComponentSource::kInProcess,
                                           ComponentSource::kLoadedModule),
                         [](const ::testing::TestParamInfo<ComponentSource>& source) {
                           return std::string(ComponentSourceName(source.param));
                         });

/// A CalibrationUtilities whose walk keeps one reference to the level it is given: the fault the
/// bookkeeping above must report.
class ReferenceKeepingUtilities final : public CCO::Utilities::CalibrationUtilities {
 public:
  TransformatorPtr GetInnermostTransformator(TransformatorPtr transformator) override {
    if (transformator) transformator->AddRef();
    return CalibrationUtilities::GetInnermostTransformator(transformator);
  }
};

TEST(RefCountBookkeepingTest, AReferenceThatAnOperationKeepsIsReported) {
  const std::size_t liveAtStart = QMF::GetLiveObjectCount();
  {
    const Chain chain = BuildChain("DT", Fault::kNone, Constants::kNone);
    Components components;
    components.utilities = CQMFPtr<CCO::ICalibrationUtilities>(new ReferenceKeepingUtilities);
    const CQMFPtr<IObject> result = kUtilitiesCases[0].call(components, chain.outermost);
    EXPECT_NONFATAL_FAILURE(ExpectEveryReferenceAccountedFor(chain, result, "kept"),
                            "FakeDecorator (chain object 0)");
    chain.outermost->Release();  // the kept reference, given back by hand
  }
  EXPECT_EQ(QMF::GetLiveObjectCount(), liveAtStart);
}

}  // namespace
}  // namespace Tavix::Testing
