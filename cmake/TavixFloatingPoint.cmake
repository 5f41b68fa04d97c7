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
