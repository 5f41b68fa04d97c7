// Class identifiers of the calibration transformation components.
//
//   CQMFPtr<IObject> checker = CreateQMFObjectWithArgs(RawBoundsCheckerClassId(), "2.1.73.0", args);
#pragma once

#include "Tavix/CCO/Export.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::CCO {

/// The version every calibration component is requested with.
inline constexpr const char* kComponentVersion = "2.1.73.0";

/// Raw-bounds checker {7F6CA5E5-0016-477C-98B9-33AE70219EF9}: arguments transformator, Real64
/// lower, Real64 upper.
TAVIX_CCO_API QMF_GUID RawBoundsCheckerClassId();
/// Index-bounds checker {2C933020-4570-4274-8F09-6539C9FDD31F}: the same arguments.
TAVIX_CCO_API QMF_GUID IndexBoundsCheckerClassId();
/// TOF1 calibration function {518F4996-F50B-4F9A-BD96-FCA9841E2DC0}: 3 Real64 constants.
TAVIX_CCO_API QMF_GUID TOF1CalibrationFunctionClassId();
/// TOF2 calibration function {1B22D87C-18A0-446E-9F14-16D1A9A4B96B}: 5 Real64 constants.
TAVIX_CCO_API QMF_GUID TOF2CalibrationFunctionClassId();
/// TOF1 constants {1AA66D3C-54AD-46E9-B8C7-22A9EB111937}: 3 Real64.
TAVIX_CCO_API QMF_GUID TOF1ConstantsClassId();
/// TOF2 constants {06FF020C-200C-4E3D-9631-B870AD18DA4C}: 5 Real64.
TAVIX_CCO_API QMF_GUID TOF2ConstantsClassId();
/// HPC transformator {AC80B758-A2D6-4C6B-B674-E63797D4C7D2}: transformator, Real64 a0, a1, a2.
TAVIX_CCO_API QMF_GUID HPCTransformatorClassId();
/// Plain decorator {93C2E890-EAE9-40AA-922C-5B570FD1065B}: transformator.
TAVIX_CCO_API QMF_GUID PlainDecoratorClassId();
/// m/z pass-through calibration function {1DCBD6F6-75B9-4562-935F-5621A75C7E9F}: no arguments;
/// raw value = mass, for spectra already in m/z.
TAVIX_CCO_API QMF_GUID MzPassThroughFunctionClassId();

}  // namespace Tavix::CCO
