// Out-of-line constructors and destructors of the calibration interfaces: their virtual tables
// and type information live in this library alone.
#include "Tavix/CCO/CCO.h"

namespace Tavix::CCO {

// Defaulting a destructor here, not in its class, makes it non-inline, so exactly one definition
// exists.
ICalibrationConstantsFunctional::~ICalibrationConstantsFunctional() = default;
ICalibrationConstantsFunctionalTOF1::~ICalibrationConstantsFunctionalTOF1() = default;
ICalibrationConstantsFunctionalConstant5::~ICalibrationConstantsFunctionalConstant5() = default;
ICalibrationConstantsFunctionalTOF2::~ICalibrationConstantsFunctionalTOF2() = default;
// The other virtual functions this class declares are pure, so under the Itanium C++ ABI this
// destructor is the key function that places the virtual table here.
ICalibrationTransformator::~ICalibrationTransformator() = default;
// The interface has no fields; releasing the wrapped transformator falls to the implementing
// class.
ICalibrationTransformatorDecorator::~ICalibrationTransformatorDecorator() = default;
ICalibrationTransformatorRawBoundsChecker::~ICalibrationTransformatorRawBoundsChecker() = default;
ICalibrationTransformatorIndexBoundsChecker::~ICalibrationTransformatorIndexBoundsChecker() =
    default;
ICalibrationTransformatorHPC::~ICalibrationTransformatorHPC() = default;

ICalibrationUtilities::ICalibrationUtilities() = default;
// There are no fields to copy, and CQMF's own copy constructor starts the new object's reference
// count afresh.
ICalibrationUtilities::ICalibrationUtilities(const ICalibrationUtilities& other) = default;
ICalibrationUtilities::~ICalibrationUtilities() = default;

ICalibrationTOFUtilities::ICalibrationTOFUtilities() = default;
ICalibrationTOFUtilities::ICalibrationTOFUtilities(const ICalibrationTOFUtilities& other) = default;
ICalibrationTOFUtilities::~ICalibrationTOFUtilities() = default;

}  // namespace Tavix::CCO
