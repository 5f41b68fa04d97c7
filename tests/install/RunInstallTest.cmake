# Script of the install test (cmake -P): install, build the installed example host program
# against the installed package, run it, and run the installed tavix-calib. A Windows build
# (WINDOWS true) builds the example with its toolchain file and runs both programs under its
# EMULATOR (words joined with '|'), with nothing but the installation to find their DLLs in.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" emulator "${EMULATOR}")
set(exe_suffix "")
if(WINDOWS)
  set(exe_suffix ".exe")
endif()

set(prefix "${WORK_DIR}/prefix")
set(consumer_build "${WORK_DIR}/consumer-build")
file(REMOVE_RECURSE "${WORK_DIR}")

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

run_step("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# The layout the package promises.
if(WINDOWS)
  set(platform_files
    "bin/Tavix.QMF.dll"
    "bin/Tavix.CCO.Interfaces.dll"
    "bin/libstdc++-6.dll"
    "bin/libgcc_s_seh-1.dll"
    "bin/libwinpthread-1.dll"
    "${INSTALL_MODULEDIR}/Tavix.CCO.Utilities.dll"
    "${INSTALL_MODULEDIR}/Tavix.CCO.Transformation.dll"
    "bin/tavix-calib.exe")
else()
  set(platform_files
    "${INSTALL_LIBDIR}/libTavix.QMF.so"
    "${INSTALL_LIBDIR}/libTavix.CCO.Interfaces.so"
    "${INSTALL_MODULEDIR}/Tavix.CCO.Utilities.so"
    "${INSTALL_MODULEDIR}/Tavix.CCO.Transformation.so"
    "bin/tavix-calib")
endif()
list(APPEND platform_files
    "${INSTALL_EXAMPLEDIR}/consumer/CMakeLists.txt"
    "${INSTALL_EXAMPLEDIR}/consumer/main.cpp"
    "${INSTALL_DATADIR}/tavix/calibrants/esi-tuning-mix.csv")
foreach(file
    "include/Tavix/QMF/QMF.h"
    "include/Tavix/CCO/CCO.h"
    ${platform_files}
    "${INSTALL_LIBDIR}/cmake/Tavix/TavixConfig.cmake"
    "${INSTALL_LIBDIR}/cmake/Tavix/TavixConfigVersion.cmake")
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The example is built from where it was installed, with the warnings the project's own code
# builds with: a user's strict build of it must not fail.
set(consumer_flags "${CXX_FLAGS} -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast")
if(WARNINGS_AS_ERRORS)
  string(APPEND consumer_flags " -Werror")
endif()
run_step("configuring the consumer" ${CMAKE_COMMAND}
  -S "${prefix}/${INSTALL_EXAMPLEDIR}/consumer" -B "${consumer_build}" -G "${GENERATOR}"
  "-DCMAKE_PREFIX_PATH=${prefix}"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  "-DCMAKE_CXX_FLAGS=${consumer_flags}"
  "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
  "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
  "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}"
  # A cross build searches packages only under its system root: it is told where this one is.
  "-DTavix_DIR=${prefix}/${INSTALL_LIBDIR}/cmake/Tavix"
  "-DTAVIX_WINE_PREFIX=${WINE_PREFIX}")
run_step("building the consumer" ${CMAKE_COMMAND} --build "${consumer_build}")
if(WINDOWS)
  # The consumer lies outside the installation: the installed bin/ is its library path.
  run_step("running the consumer" ${CMAKE_COMMAND} -E env "WINEPATH=${prefix}/bin"
    ${emulator} "${consumer_build}/tavix-consumer.exe")
else()
  run_step("running the consumer" "${consumer_build}/tavix-consumer")
endif()
# Windows programs end their lines with CR LF on a text-mode stream.
string(REPLACE "\r\n" "\n" step_output "${step_output}")
message(STATUS "consumer: ${step_output}")
# It found the modules in the package's module folder, and went through every step: the chain,
# the errors and figures, and the checker's refusal caught as a framework exception.
foreach(expected
    "modules: ${prefix}/${INSTALL_MODULEDIR}\n"
    "  Tavix.CCO.Transformation.RawBoundsChecker\n  Tavix.CCO.Transformation.HPCTransformator\n  Tavix.CCO.Transformation.TOF2CalibrationFunction\n"
    "stdDevPpmUnbiased = "
    "refused as expected: framework exception Tavix.QMF.Exception.InvalidArgument")
  string(FIND "${step_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the consumer's output lacks \"${expected}\":\n${step_output}")
  endif()
endforeach()

# The installed program finds libTavix.QMF.so through its run path and the modules through
# ../lib/tavix/modules, with nothing in the environment to help it.
run_step("running the installed tavix-calib" ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
  --unset=WINEPATH ${emulator} "${prefix}/bin/tavix-calib${exe_suffix}" types)
foreach(name Tavix.CCO.Utilities.CalibrationUtilities Tavix.CCO.Utilities.CalibrationTOFUtilities)
  string(FIND "${step_output}" "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed tavix-calib types does not list ${name}:\n${step_output}")
  endif()
endforeach()

# The installed program finds its named calibrant tables from its own place too, whatever the
# working folder.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=WINEPATH
    ${emulator} "${prefix}/bin/tavix-calib${exe_suffix}" calibrate
    --peaks "${EXAMPLES_DIR}/esi-tuning-mix-peaks.csv"
    --calibrants esi-tuning-mix --model tof2 --constants 100,1500.3,0.02,0.0001,-2e-7
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "10 calibrants: 10 used, 0 excluded, 0 unmatched")
  message(FATAL_ERROR "the installed tavix-calib calibrate with the named table failed (${result}):\n${out}\n${err}")
endif()

# Each installed module resolves its own libraries from where it lies (its run path), not only
# because the host happened to load them first. (Windows has no run path: a module's DLLs are
# those the host loaded from bin/.)
if(WINDOWS)
  return()
endif()
# No installed file, nor the example host built against the installation, has a run path entry
# that reaches the current folder.
include("${CMAKE_CURRENT_LIST_DIR}/CheckRunPaths.cmake")
tavix_check_run_paths("${READELF}" "${prefix};${consumer_build}" "")
foreach(module Tavix.CCO.Utilities.so Tavix.CCO.Transformation.so)
  run_step("ldd ${module}" ldd "${prefix}/${INSTALL_MODULEDIR}/${module}")
  if(step_output MATCHES "not found")
    message(FATAL_ERROR "${module} has unresolved libraries:\n${step_output}")
  endif()
  string(REGEX MATCH "libTavix\\.QMF\\.so[^\n]*" qmf_line "${step_output}")
  string(FIND "${qmf_line}" "=> ${prefix}/" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${module} does not take libTavix.QMF.so from the installation:\n${step_output}")
  endif()
endforeach()
