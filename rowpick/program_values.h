// The program-wide values of ROWPICK, in one place: the command tail taken
// apart, the requested line, the five-slot window of the last lines read and
// their count. The error handler reads the file name from here.
#ifndef ROWPICK_PROGRAM_VALUES_H_
#define ROWPICK_PROGRAM_VALUES_H_

#include <array>
#include <cstdint>

#include "common/runtime.h"
#include "common/text.h"

namespace rowpick {

// The program as the runtime names it: "ROWPICK " is the module in the
// report of an untrapped error; it never resumes, so it keeps no statement
// list.
inline constexpr common::ProgramInfo kProgram{"ROWPICK ", false};

// The channel the file is read on.
inline constexpr int kFileChannel = 1;

// The last five lines read: slot 1 is the oldest, slot 5 the newest.
using Window = std::array<common::Text, 5>;

struct ProgramValues {
  // Leading blanks removed, upper case, trailing blanks kept.
  common::Text tail;
  // Position of the first blank of the tail; 0 when there is none.
  std::int16_t blank_position = 0;
  // The line printed in the middle row, highlighted.
  std::int32_t requested_line = 0;
  // The name as typed, with the blank that ended it when more text follows.
  common::Text file_name;
  Window window;
  // Lines read from the file. Counted in 64 bits so that a requested line
  // near the top of the 32-bit range never overflows the count.
  std::int64_t lines_read = 0;
};

// The values of the running program; reset at the start of each run.
ProgramValues& values();

}  // namespace rowpick

#endif  // ROWPICK_PROGRAM_VALUES_H_
