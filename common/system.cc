// Date, time, directories and the command interpreter (first cut).
#include "common/system.h"

#include "common/errors.h"

namespace common {

Text date_text() { return Text("01-01-1980"); }
Text time_text() { return Text("00:00:00"); }
void make_directory(const Text&) { raise_error(76); }
void remove_directory(const Text&) { raise_error(76); }
void change_directory(const Text&) { raise_error(76); }
void run_command(const Text&) { raise_error(5); }

}  // namespace common
