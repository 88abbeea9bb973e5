// ROWPICK's error trap: a missing file name shows the help screen, a missing
// file is reported with its name, every other failure ends the program
// without a word.
#ifndef ROWPICK_ERROR_TRAP_H_
#define ROWPICK_ERROR_TRAP_H_

namespace rowpick {

// Entered with the failure's error number; always ends the program.
void error_trap();

}  // namespace rowpick

#endif  // ROWPICK_ERROR_TRAP_H_
