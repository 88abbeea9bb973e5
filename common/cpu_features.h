// What the processor can do beyond what every processor the programs run
// on has, asked once: whether it can look at 32 bytes in one step, for the
// scans of line bytes. Elsewhere than on x86-64 the answer is no.
#ifndef COMMON_CPU_FEATURES_H_
#define COMMON_CPU_FEATURES_H_

namespace common {

// True when the processor can look at bytes 32 at a time (the 32-byte
// vector instructions, AVX2) and the system lets programs use them.
bool can_scan_32_bytes();

}  // namespace common

#endif  // COMMON_CPU_FEATURES_H_
