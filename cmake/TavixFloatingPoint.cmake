# Floating-point code generation shared by every target of the project.
#
# Contraction of a multiplication and an addition into one fused operation rounds once instead of
# twice, so a compiler free to contract gives results that depend on the target: the same source
# built for a processor with fused multiply-add (-march=native, -march=x86-64-v3, -mfma) would
# change the gamma function, the statistics and the reference laws in their last bits. The
# numerics are defined operation by operation, so contraction is switched off everywhere, for
# every compiler that knows the option (g++ and clang++, native or cross).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffp-contract=off)
endif()

# tavix_pin_vector_width(<source>...): compiles the sources for the x86-64 baseline's vector width
# (SSE, two doubles) whatever the build's -march. A library that picks its vector kernels by the
# instruction set (Eigen takes four-double AVX packets and explicit fused multiply-adds where the
# compiler may use them) sums its reductions in another order and rounds differently when built for
# a newer processor; pinned, its results are those of the default build. The sources must be the
# only ones that instantiate that library's templates, so that no other build of them is linked.
function(tavix_pin_vector_width)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
    set_property(SOURCE ${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY
      COMPILE_OPTIONS -mno-avx -mno-fma)
  endif()
endfunction()
