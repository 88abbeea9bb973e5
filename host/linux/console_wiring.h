// The console of the Linux host: what standard input and output are (a
// terminal drawn on, a terminal that only shows a stream, a file or pipe),
// the screen and the keyboard set up on them when first needed, and the
// bytes held back for standard output until they are written out.
#ifndef HOST_LINUX_CONSOLE_WIRING_H_
#define HOST_LINUX_CONSOLE_WIRING_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/linux/keyboard.h"
#include "host/linux/terminal.h"
#include "host/null_screen.h"

namespace host {

class ConsoleWiring {
 public:
  // Looks at the standard handles (a closed one becomes the null device,
  // so this comes before any other open) and at the terminal's kind and
  // the locale.
  ConsoleWiring();
  ConsoleWiring(const ConsoleWiring&) = delete;
  ConsoleWiring& operator=(const ConsoleWiring&) = delete;
  ~ConsoleWiring() = default;

  Screen& screen() {
    return stdout_console_ ? static_cast<Screen&>(terminal()) : null_screen_;
  }
  [[nodiscard]] bool stdout_is_console() const { return stdout_console_; }
  void write_stdout(std::string_view bytes);
  // Writes out what write_stdout holds back.
  void flush_output();
  // As flush_output; false when standard output has not taken everything
  // written to it so far.
  bool flush_stdout();
  [[nodiscard]] bool stdin_is_console() const { return stdin_console_; }
  std::optional<std::string> poll_key();
  std::optional<std::uint8_t> read_stdin_byte();
  void discard_keys();
  static void pause_briefly();

  // While a started program runs, the terminal is lent to it: held-back
  // output and what was drawn are written out first, and the keyboard's
  // mode is the one this program found until the lease ends.
  class Lease {
   public:
    explicit Lease(Keyboard* keyboard);
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

   private:
    Keyboard* keyboard_;
  };
  [[nodiscard]] Lease lend_to_program();

  // At the end: everything written out, terminal and keyboard as they were
  // found, the terminal's signal handlers gone.
  void finish();
  // At an end without memory: terminal and keyboard put back at once.
  void restore_at_once();

 private:
  // The terminal, set up when first needed (only when standard output is
  // one), so that a host that never draws leaves the terminal alone.
  Terminal& terminal();
  // The keyboard of the terminal drawn on or read from, set up when first
  // needed: standard input when it is a terminal, else the controlling
  // terminal when that is the one drawn on (for the cursor question only).
  // Nothing when there is none.
  Keyboard* keyboard();
  // The keyboard when it reads the terminal drawn on, through which the
  // terminal answers where its cursor is; nothing when keys come from
  // another terminal, whose answer would land in the input of the one
  // drawn on, for the program or shell reading there.
  Keyboard* answering_keyboard();

  std::string output_;
  // True once standard output did not take all that was written to it.
  bool stdout_lost_ = false;
  bool stdout_console_ = false;
  // Standard output is a terminal that is not drawn on (TERM dumb or not
  // set, a program in the background): the stream form with every byte
  // that is not shown as it stands written as its glyph, in UTF-8 when
  // `stdout_utf8_`.
  bool stdout_plain_terminal_ = false;
  bool stdout_utf8_ = false;
  bool stdin_console_ = false;
  std::unique_ptr<Keyboard> keyboard_;
  bool keyboard_looked_for_ = false;
  bool keyboard_reads_screen_ = false;  // it reads the terminal drawn on
  std::unique_ptr<Terminal> terminal_;
  NullScreen null_screen_;
};

}  // namespace host

#endif  // HOST_LINUX_CONSOLE_WIRING_H_
