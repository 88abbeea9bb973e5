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
// Before the interpreter is given a file to copy with `command`: the name
// checked as every open checks it (64; a wildcard passes), then 53 for a
// device that is never read and 70 for a file that another program holds
// without letting it be read, before anything is started. A command too
// long to run is left to `run_command` (5), and a name on a drive whose
// current directory cannot be read to the copy, which fails quietly.
void check_copy_source(const Text& name, const Text& command);
// After the interpreter made a copy: the copy gets ordinary attributes
// whatever its source had (read-only, hidden, system), so that it is read,
// replaced and deleted as any file. Nothing happens where there is none.
void make_copy_ordinary(const Text& name);

// The turn `lock_name` beside each of the named files (a lock folder of
// that name in each one's directory), for work on them that other runs, on this
// machine or another, must not do at the same time: waits while another
// run holds it; held until the returned value is destroyed or the program
// ends. A name that the file-name rules refuse is left out (its error comes
// where the name is used). Error 70 (a lock violation) when the turn could
// not be had within the bounded wait.
[[nodiscard]] std::unique_ptr<host::DirectoryLock> lock_directories(
    const char* lock_name, std::initializer_list<Text> names);

}  // namespace common

#endif  // COMMON_SYSTEM_H_
