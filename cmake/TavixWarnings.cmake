# Compiler warnings and link rules shared by every target of the project.
option(TAVIX_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(tavix_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast
    -Woverloaded-virtual -Wnon-virtual-dtor)
  if(TAVIX_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A module's export list. On ELF platforms the linker script `map` makes every other symbol
# local (hidden visibility does not reach the standard library's template instantiations); a
# Windows DLL exports only what is marked dllexport, so the marks alone decide there.
function(tavix_module_exports target map)
  if(WIN32)
    return()
  endif()
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
endfunction()

# Shared libraries and modules must resolve every symbol at link time, so that a missing
# framework export fails the build rather than the first dlopen. clang links the sanitizer
# runtimes into executables only, so sanitized clang builds leave them to be resolved at load.
function(tavix_no_undefined target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()
