// The command line of the stand-in interpreter: the tail "/C <command>" taken
// apart into a command word, its arguments and a redirection of the
// messages (">" or ">>" and a file or the NUL device).
#ifndef MINICMD_COMMAND_LINE_H_
#define MINICMD_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace minicmd {

// Where the messages of a command go instead of standard output.
struct Redirection {
  std::string target;   // a file name as written, or a NUL device name
  bool append = false;  // ">>" rather than ">"
};

struct CommandLine {
  std::string verb;  // the command word in upper case; empty: no command
  std::vector<std::string> arguments;  // as written
  std::optional<Redirection> output;   // the last one written wins
};

// A command line, or what is wrong with the tail.
struct Parsed {
  std::optional<CommandLine> line;
  std::string error;
};

// Takes "/C <command>" apart. Words are separated by blanks and tabs; a
// double-quoted stretch belongs to its word; ">" and ">>" may stand apart
// from or against their neighbours ("B>NUL").
Parsed parse_tail(std::string_view tail);

}  // namespace minicmd

#endif  // MINICMD_COMMAND_LINE_H_
