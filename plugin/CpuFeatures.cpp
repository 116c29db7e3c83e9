// Built for the baseline processor, like everything but ModelRunAvx2.cpp: this runs before the
// choice is made.
#include "plugin/CpuFeatures.h"

bool cpuRunsAvx2() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
  // The compiler's processor query: it also checks that the system saves the vector registers.
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
#else
  return false;
#endif
}
