// Running another program from the Linux host: the DOS name of the program
// found on the host (the command interpreter in the root of C: is the
// stand-in installed beside the running program), started with its command
// tail as one argument, and waited for while the turns held are renewed.
#ifndef HOST_LINUX_CHILD_PROGRAM_H_
#define HOST_LINUX_CHILD_PROGRAM_H_

#include <string_view>

#include "host/host.h"
#include "host/linux/linux_directory_locks.h"
#include "host/linux/linux_paths.h"

namespace host {

// Starts the program `path` (a DOS name, or a host path from "/") with the
// command tail, waits for it and ignores its status. Refusals: 2/3 not
// found, 5 access denied, 8 no memory, 11 bad format. The caller has
// written out what the started program must see first.
Fault start_and_wait(std::string_view path, std::string_view tail,
                     const CurrentDirectory& cwd, LinuxDirectoryLocks& turns);

}  // namespace host

#endif  // HOST_LINUX_CHILD_PROGRAM_H_
