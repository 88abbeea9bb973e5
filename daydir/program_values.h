// The program-wide values of DAYDIR, in one place: the date layout read from
// the command tail, the log record last built and the directory name. The
// directory action and the error handler share them for the whole run.
#ifndef DAYDIR_PROGRAM_VALUES_H_
#define DAYDIR_PROGRAM_VALUES_H_

#include <cstdint>
#include <string>

#include "common/runtime.h"
#include "common/text.h"

namespace daydir {

// The program as the runtime names it: "DAYDIR  " is the module in the
// report of an untrapped error; its error handler resumes the refused
// directory operation, so it keeps a statement list.
inline constexpr common::ProgramInfo kProgram{"DAYDIR  ", true};

// The channel the log is written on, by the action and by the handler.
inline constexpr int kLogChannel = 1;
// The log, and the lock folder of the turn on it, made beside it while a run
// writes its records.
inline constexpr const char* kLogName = "DAYDIR.LOG";
inline constexpr const char* kLogTurnName = "DAYDIR.LCK";

// Where day, month and year stand in the name (1 to 3, 0 = not in the
// format) and how wide each is written (0 = never set).
struct DateLayout {
  std::int16_t day_order = 0;
  std::int16_t day_width = 0;
  std::int16_t month_order = 0;
  std::int16_t month_width = 0;
  std::int16_t year_order = 0;
  std::int16_t year_width = 0;
};

struct ProgramValues {
  DateLayout layout;
  // The record last built for the log.
  common::Text message_text;
  // The name built from the date; the handler gives it a numbered suffix.
  common::Text directory_name;
  // The log as the handler names it once the program has changed into the
  // new directory: in the one above it, where the program started. Empty
  // before: "DAYDIR.LOG" in the current directory.
  common::Text log_name;
  // The file DAYDIR_CWD_FILE names, full: the final directory goes there.
  std::string final_directory_file;
};

// The values of the running program; reset at the start of each run.
ProgramValues& values();

}  // namespace daydir

#endif  // DAYDIR_PROGRAM_VALUES_H_
