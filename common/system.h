// Date, time, directories and the command interpreter: today's date and the
// time of day as texts, making, removing and changing directories, and one
// command line run through the command interpreter as a child process.
#ifndef COMMON_SYSTEM_H_
#define COMMON_SYSTEM_H_

#include "common/text.h"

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

}  // namespace common

#endif  // COMMON_SYSTEM_H_
