// The interpreter's COPY command: an exact byte copy of a file (or of the
// files a pattern matches) that replaces the destination as a whole.
#ifndef MINICMD_COPY_COMMAND_H_
#define MINICMD_COPY_COMMAND_H_

#include <string>
#include <vector>

namespace minicmd {

// What a command has to say, line by line, and whether it did its work.
struct Outcome {
  std::vector<std::string> messages;
  bool succeeded = false;
};

// COPY source [destination]. The destination is a file name or a directory
// (the current one when it is left out). A pattern source copied to one
// file joins the matching files in byte order of their names. The NUL
// device as source is an empty file; as destination it keeps nothing.
//
// The copy is written to a temporary file beside the destination and then
// renamed over it, so an existing destination is replaced (a symbolic link
// itself, never the file it points to). A source that is missing, a file
// copied onto itself or a destination that may not be written leaves
// everything as it was; a copy that cannot be finished (a full disk, a
// failed read) leaves no destination at all, so a partial copy is never
// taken for a whole one.
Outcome copy_command(const std::vector<std::string>& arguments);

}  // namespace minicmd

#endif  // MINICMD_COPY_COMMAND_H_
