// ROWPICK's run from the command tail to the end: help on "?", the tail
// taken apart into file name and line number, the file read into the
// window, and the window or the too-short message printed.
#ifndef ROWPICK_MAIN_ROUTINE_H_
#define ROWPICK_MAIN_ROUTINE_H_

namespace rowpick {

// Takes the tail apart into blank position, requested line and file name.
void take_tail_apart();

// The whole run; every failure goes to the error handler.
void main_routine();

}  // namespace rowpick

#endif  // ROWPICK_MAIN_ROUTINE_H_
