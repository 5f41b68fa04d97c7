// Umbrella header of the calibration interfaces: everything a host or a module needs to use
// calibration transformators and the calibration-utility components.
#pragma once

#include "Tavix/CCO/ClassIds.h"
#include "Tavix/CCO/Export.h"
#include "Tavix/CCO/ICalibrationConstantsFunctional.h"
#include "Tavix/CCO/ICalibrationTOFUtilities.h"
#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/CCO/ICalibrationTransformatorDecorator.h"
#include "Tavix/CCO/ICalibrationTransformatorHPC.h"
#include "Tavix/CCO/ICalibrationTransformatorIndexBoundsChecker.h"
#include "Tavix/CCO/ICalibrationTransformatorRawBoundsChecker.h"
#include "Tavix/CCO/ICalibrationUtilities.h"
