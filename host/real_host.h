// The host of the system the program was built for: the Linux host on
// Linux, the Windows host on Windows. The programs' main functions make it.
#ifndef HOST_REAL_HOST_H_
#define HOST_REAL_HOST_H_

#include <memory>

#include "host/host.h"

namespace host {

// The host for this process, started with these arguments (the Windows
// host reads its command line from the system instead). One per process.
std::unique_ptr<Host> make_real_host(int argc, char** argv);

}  // namespace host

#endif  // HOST_REAL_HOST_H_
