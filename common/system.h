// Date, time, directories and the command interpreter: today's date and the
// time of day as texts, making, removing and changing directories, and one
// command line run through the command interpreter as a child process.
#ifndef COMMON_SYSTEM_H_
#define COMMON_SYSTEM_H_

#include <initializer_list>
#include <memory>

#include "common/text.h"
#include "host/host.h"

namespace common {

inline constexpr int kCommandLimit = 124;

// mm-dd-yyyy
Text date_text();
// hh:mm:ss, rounded to the nearest second (24:00:00 at the end of the day)
Text time_text();
void make_directory(const Text& name);
void remove_directory(const Text& name);
void change_directory(const Text& name);
void run_command(const Text& command);
// A file name as it is to stand in a command for `run_command`, so that the
// interpreter reads it as that one name (quoted, where its bytes would be
// the interpreter's syntax); 64 when the interpreter cannot be given it.
Text command_file_name(const Text& name);

// The turn `lock_name` beside each of the named files (a lock folder of
// that name in each one's directory), for work on them that other runs, on this
// machine or another, must not do at the same time: waits while another
// run holds it; held until the returned value is destroyed or the program
// ends. A name that the file-name rules refuse is left out (its error comes
// where the name is used). Error 70 (a lock violation) when the turn could
// not be had within the bounded wait.
[[nodiscard]] std::unique_ptr<host::Turn> take_turn(
    const char* lock_name, std::initializer_list<Text> names);

}  // namespace common

#endif  // COMMON_SYSTEM_H_
