// The Windows host: DOS meanings over Win32. DOS full names go to the wide
// file calls as they are (the file system answers to 8.3 names and to each
// entry's own 8.3 short name, without regard to case), refusals come from
// GetLastError through one table, the screen is the Win32 console (or the
// redirected standard output), the interpreter is the system's cmd.exe.
#ifndef HOST_WINDOWS_HOST_H_
#define HOST_WINDOWS_HOST_H_

#include <memory>

#include "host/host.h"

namespace host {

// The host for this process; its command tail comes from the raw command
// line. One per process.
std::unique_ptr<Host> make_windows_host();

}  // namespace host

#endif  // HOST_WINDOWS_HOST_H_
