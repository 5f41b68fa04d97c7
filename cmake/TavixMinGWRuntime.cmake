# The MinGW-w64 runtime DLLs that every program and library of a MinGW build needs (the C++
# standard library, the unwinder, the threads library). They are copied beside the built
# programs, so that tests run from bin/, and installed into bin/, so that an installed
# tavix-calib starts on a machine without MinGW.
include_guard()

set(TAVIX_MINGW_RUNTIME_DLLS)
foreach(_tavix_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(
    COMMAND "${CMAKE_CXX_COMPILER}" "-print-file-name=${_tavix_dll}"
    OUTPUT_VARIABLE _tavix_dll_path OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE "${_tavix_dll_path}" OR NOT EXISTS "${_tavix_dll_path}")
    message(FATAL_ERROR "The compiler does not know where ${_tavix_dll} is")
  endif()
  get_filename_component(_tavix_dll_path "${_tavix_dll_path}" REALPATH)
  configure_file("${_tavix_dll_path}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_tavix_dll}" COPYONLY)
  list(APPEND TAVIX_MINGW_RUNTIME_DLLS "${_tavix_dll_path}")
endforeach()
