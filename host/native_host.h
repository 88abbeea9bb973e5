// The host of the system the program was built for: the Linux host on
// Linux, the Windows host on Windows. The programs' main functions make it.
#ifndef HOST_NATIVE_HOST_H_
#define HOST_NATIVE_HOST_H_

#include <memory>
#include <string_view>

#include "host/host.h"

namespace host {

// The host for this process, started with these arguments (the Windows
// host reads its command line from the system instead). One per process.
std::unique_ptr<Host> make_native_host(int argc, char** argv);

// Writes the bytes to the process's standard output as they are, with
// nothing held back and no memory taken: for the report of a program that
// has too little memory to make its host.
void write_stdout_at_once(std::string_view bytes) noexcept;

}  // namespace host

#endif  // HOST_NATIVE_HOST_H_
