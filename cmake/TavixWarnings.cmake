# Compiler warnings shared by every target of the project.
option(TAVIX_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(tavix_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast
    -Woverloaded-virtual -Wnon-virtual-dtor)
  if(TAVIX_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
