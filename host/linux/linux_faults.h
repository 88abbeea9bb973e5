// The one place where a Linux errno becomes what DOS would have reported:
// a DOS error code or a critical-error kind.
#ifndef HOST_LINUX_LINUX_FAULTS_H_
#define HOST_LINUX_LINUX_FAULTS_H_

#include <cstdint>

#include "host/host.h"

namespace host {

// What a missing entry (ENOENT) means for the call that met it: the file
// itself (2, file not found) or the directory being worked on (3, path not
// found).
enum class Missing : std::uint8_t { kFile, kPath };

// The refusal for err (0 gives success). on_device marks faults met on a
// character device rather than a disk file. ENOSPC here is a creation that
// found no room (82); a write that meets it is a short write instead and
// does not come here.
Fault fault_from_errno(int err, Missing missing = Missing::kFile,
                       bool on_device = false);

// The refusal of a make or removal of a directory. A folder the user may
// not change (EACCES, EPERM: its owner's, a read-only share) is to a DOS
// program a disk it may not write, the critical error write-protected, as
// a read-only mount is: never the access denied that DOS gives for a name
// that is taken or a directory that is not empty. The rest as
// `fault_from_errno` with a missing path.
Fault directory_change_refused(int err);

// True when a call that failed with err refused before doing anything (a
// bad handle or argument, no permission, a read-only or full file system);
// false when the step may have been carried out all the same: the medium
// or the file system's own daemon failed, or the call was interrupted.
// Such a failure is checked against what the file now holds.
bool refused_at_once(int err);

}  // namespace host

#endif  // HOST_LINUX_LINUX_FAULTS_H_
