// The interpreter's COPY command: an exact byte copy of a file (or of the
// files a pattern matches) that replaces the destination as a whole.
#ifndef MINICMD_COPY_COMMAND_H_
#define MINICMD_COPY_COMMAND_H_

#include <string>
#include <vector>

#include "host/interpreter_host.h"

namespace minicmd {

// What a command has to say, line by line, and whether it did its work.
struct Outcome {
  std::vector<std::string> messages;
  bool succeeded = false;
};

// COPY source [destination]. The destination is a file name or a directory
// (the current one when it is left out); one that ends in a separator is
// only ever a directory that exists. A pattern source copied to one
// file joins the matching files in byte order of their names. The NUL
// device as source is an empty file; as destination it keeps nothing.
//
// Every name is first made its 8.3 DOS form, as the programs make the names
// they are given, and then found through the host, so that a name means the
// same file here as in the programs; a name the rules refuse is an error.
// A new file gets the DOS name. Each copy is a replacement (see
// `Host::create_replacement`): an existing destination is replaced whole (a
// symbolic link itself, never the file it points to), and a directory, a
// device or a read-only file is never replaced. A source that is missing, a
// file copied onto itself or a destination that may not be written leaves
// everything as it was; a copy that cannot be finished (a full disk, a
// failed read) leaves no destination at all, so a partial copy is never
// taken for a whole one.
Outcome copy_command(host::InterpreterHost& h,
                     const std::vector<std::string>& arguments);

}  // namespace minicmd

#endif  // MINICMD_COPY_COMMAND_H_
