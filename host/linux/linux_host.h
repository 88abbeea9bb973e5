// The real host: DOS meanings over Linux. File names are looked up in the
// host directory case-insensitively under their 8.3 forms, drive C: is the
// host root, the screen is the terminal (or the redirected standard output),
// and every errno becomes a DOS code or critical-error kind in one place.
#ifndef HOST_LINUX_HOST_H_
#define HOST_LINUX_HOST_H_

#include <memory>
#include <string>

#include "host/interpreter_host.h"

namespace host {

// The host for a program started with these arguments. One per process.
// It has the interpreter's own calls too, for the stand-in interpreter.
std::unique_ptr<InterpreterHost> make_linux_host(int argc, char** argv);

// The command tail of a program started with these arguments: those after
// the program's own name joined with single blanks, up to the first
// carriage return.
std::string tail_of_arguments(int argc, const char* const* argv);

}  // namespace host

#endif  // HOST_LINUX_HOST_H_
