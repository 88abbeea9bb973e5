// The processor's features: on x86-64 from what the C library found at
// start where it tells (glibc), else from the compiler's own question; on
// other processors none.
#include "common/cpu_features.h"

// Any header of the C++ library brings the C library's own marks
// (__GLIBC__), which the choice below needs.
#include <version>

#if defined(__GNUC__) && defined(__x86_64__)
#define COMMON_CPU_X86_64 1
// The C library's header is written for C, which clang does not take as
// C++.
#if defined(__GLIBC__) && !defined(__clang__)
#define COMMON_CPU_FROM_LIBRARY 1
#include <sys/platform/x86.h>
#endif
#endif

namespace common {

bool can_scan_32_bytes() {
#if defined(COMMON_CPU_FROM_LIBRARY)
  // The C library has asked the processor already. The compiler's own
  // question links in a probe that asks again at every start of the
  // program, used or not (bench/README.md, "The copy and the start").
  static const bool can = CPU_FEATURE_ACTIVE(AVX2);
  return can;
#elif defined(COMMON_CPU_X86_64)
  static const bool can = __builtin_cpu_supports("avx2") != 0;
  return can;
#else
  return false;
#endif
}

}  // namespace common
