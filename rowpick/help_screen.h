// ROWPICK's help screen: thirteen lines on what the program does and how it
// is called, printed in the current colour without a pause.
#ifndef ROWPICK_HELP_SCREEN_H_
#define ROWPICK_HELP_SCREEN_H_

namespace rowpick {

// Prints the help screen and returns; the caller ends the program.
void help_screen();

}  // namespace rowpick

#endif  // ROWPICK_HELP_SCREEN_H_
