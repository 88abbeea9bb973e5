// What a signal needs to leave the terminal as the program found it: the
// handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT put the terminal back and
// end the process as the signal would have; Ctrl-Z (SIGTSTP) puts it back
// before the process stops, and SIGCONT sets the program's mode again when
// it runs in the foreground once more. SIGWINCH is counted, so that the
// screen is placed anew on a terminal that has changed its size.
#ifndef HOST_TERMINAL_SIGNALS_H_
#define HOST_TERMINAL_SIGNALS_H_

#include <termios.h>

#include <string_view>

namespace host::terminal_signals {

// Colours back to the terminal's own, the scroll region reset without
// moving the cursor (saved and restored around the reset, which homes it),
// the cursor shown.
inline constexpr std::string_view kSaneBytes =
    "\x1b[0m\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?25h";

// Installs the handlers (once; a signal ignored from the start stays
// ignored). `output` is the terminal drawn on (colours, scroll region and
// cursor are reset there), or -1.
void install(int output);
// Puts back the handlers there were before `install`.
void uninstall();

// The terminal on `fd` is in mode `now`; `saved` is its mode before.
void mode_changed(int fd, const termios& saved, const termios& now);
// The terminal is back in its saved mode.
void mode_restored();

// The answer to the cursor question is due on `fd` for `milliseconds` more
// (0: none is due). A signal that ends or stops the program awaits it
// first (Ctrl-C, SIGTERM, SIGQUIT, Ctrl-Z; not a hang-up), taking it out
// of the input and handing back the keys read on the way, so that it never
// reaches the shell.
void answer_due(int fd, int milliseconds);

// True when this process may use the terminal on `fd` without being
// stopped: it is in the terminal's foreground process group, or the
// terminal is not its controlling terminal. Safe in a signal handler.
bool in_foreground(int fd);

// How many times the process has been continued after a stop: the
// terminal may have been used by others in between.
unsigned continued_count();

// How many times the terminal has changed its size (SIGWINCH) since the
// handlers were installed.
unsigned resized_count();

}  // namespace host::terminal_signals

#endif  // HOST_TERMINAL_SIGNALS_H_
