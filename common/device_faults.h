// Device failures: the one mapping from a failure that the system reports
// through its critical-error mechanism (drive not ready, write-protected
// disk, printer out of paper...) to the numbered error it becomes.
#ifndef COMMON_DEVICE_FAULTS_H_
#define COMMON_DEVICE_FAULTS_H_

#include <cstdint>

#include "host/host.h"

namespace common {

// True when the host reported the failure through the critical-error
// mechanism rather than as an error code.
inline bool is_device_failure(const host::Fault& fault) {
  return fault.critical != host::Critical::kNone;
}

// The numbered error for a device failure, in this order of tests: sharing
// or lock violation 70, write-protected 70, unknown unit 68, out of paper
// 27, write fault 25, not ready 71 on a disk and 24 on a device, unknown
// media 72 on a disk, anything else 57.
std::uint16_t device_error(const host::Fault& fault);

// Raises `device_error(fault)`; the failing operation never returns.
[[noreturn]] void raise_device_error(const host::Fault& fault);

}  // namespace common

#endif  // COMMON_DEVICE_FAULTS_H_
