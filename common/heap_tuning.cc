// The heap's settings, for the GNU C library; nothing on other C libraries.
#include "common/heap_tuning.h"

// Any header of the C++ library brings the C library's own marks
// (__GLIBC__), which the choice below needs.
#include <version>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace common {

void tune_heap() {
#if defined(__GLIBC__)
  // Blocks up to 1 MiB from the heap, not each from a mapping that is made
  // and given back again (two more calls to the system for each, and a new
  // page: bench/README.md, "The copy and the start").
  constexpr int kHeapBlocksUpTo = 1 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kHeapBlocksUpTo);
  ::mallopt(M_TRIM_THRESHOLD, 4 * kHeapBlocksUpTo);
#endif
}

}  // namespace common
