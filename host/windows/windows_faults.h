// The one place where a Win32 error code (GetLastError) becomes what DOS
// would have reported: a DOS error code or a critical-error kind. Most codes
// are DOS's own numbers and pass unchanged.
#ifndef HOST_WINDOWS_FAULTS_H_
#define HOST_WINDOWS_FAULTS_H_

#include <cstdint>

#include "host/host.h"

namespace host {

// The refusal for a Win32 error code (0 gives success). on_device marks
// faults met on a character device rather than a disk file. A full disk
// here is a creation that found no room (82); a write that meets it is a
// short write instead and does not come here.
Fault fault_from_win32(std::uint32_t error, bool on_device = false);

}  // namespace host

#endif  // HOST_WINDOWS_FAULTS_H_
