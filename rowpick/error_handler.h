// ROWPICK's error handler: a missing file name shows the help screen, a
// missing file is reported with its name, every other failure ends the
// program without a word.
#ifndef ROWPICK_ERROR_HANDLER_H_
#define ROWPICK_ERROR_HANDLER_H_

namespace rowpick {

// Entered with the failure's error number; always ends the program.
void error_handler();

}  // namespace rowpick

#endif  // ROWPICK_ERROR_HANDLER_H_
