# One case of the same-reports test (cmake -P): runs PROGRAM (under EMULATOR, words joined with
# '|') with ARGUMENTS ('|'-joined) in WORKING_DIR, then with MODE=compare checks that it exits 0
# and that its standard output and error equal EXPECTED.out and EXPECTED.err byte for byte, or
# with MODE=update writes them there.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${emulator} "${PROGRAM}" ${arguments}
  WORKING_DIRECTORY "${WORKING_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tavix-calib ${arguments} failed (${result}):\n${err}")
endif()
if(MODE STREQUAL "update")
  file(WRITE "${EXPECTED}.out" "${out}")
  file(WRITE "${EXPECTED}.err" "${err}")
  return()
endif()
foreach(stream out err)
  if(NOT EXISTS "${EXPECTED}.${stream}")
    message(FATAL_ERROR "no ${EXPECTED}.${stream}: build the target update-expected-reports")
  endif()
  file(READ "${EXPECTED}.${stream}" expected)
  if(NOT "${${stream}}" STREQUAL "${expected}")
    get_filename_component(actual "${EXPECTED}" NAME)
    set(actual "${CMAKE_CURRENT_BINARY_DIR}/${actual}.${stream}")
    file(WRITE "${actual}" "${${stream}}")
    message(FATAL_ERROR "tavix-calib ${arguments}: its standard ${stream} differs from "
      "${EXPECTED}.${stream} (it is in ${actual}); if the change is meant, rebuild "
      "the target update-expected-reports on Linux")
  endif()
endforeach()
