// The heap set for the way the programs use memory: the large blocks (the
// 256 KiB blocks of the channels, the memory reserve) come from the heap
// rather than each from a mapping of its own, and what is freed stays for
// the next block. Where the C library has no such settings nothing is set.
#ifndef COMMON_HEAP_TUNING_H_
#define COMMON_HEAP_TUNING_H_

namespace common {

// Sets the heap so; once, before the first large block is taken.
void tune_heap();

}  // namespace common

#endif  // COMMON_HEAP_TUNING_H_
