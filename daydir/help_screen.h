// DAYDIR's help screen: two pages of fixed text with a "--More--" prompt
// and a wait for any key between them.
#ifndef DAYDIR_HELP_SCREEN_H_
#define DAYDIR_HELP_SCREEN_H_

namespace daydir {

// Shows both pages and ends the program.
[[noreturn]] void show_help();

}  // namespace daydir

#endif  // DAYDIR_HELP_SCREEN_H_
