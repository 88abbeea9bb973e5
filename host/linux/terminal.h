// The text screen on a real terminal: the 80 by 25 screen drawn with cursor
// moves and SGR colours, code page 437 glyphs in UTF-8, rows 1 to 24
// scrolling. The terminal is always left sane.
#ifndef HOST_TERMINAL_H_
#define HOST_TERMINAL_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/linux/keyboard.h"

namespace host {

class Terminal final : public Screen {
 public:
  // out_fd is the terminal's output; `keyboard` gives its keyboard, through
  // which the cursor question is answered (none: it is not asked), when the
  // question is first asked. Nothing is written, and no signal handled,
  // until the screen is used. SIGINT, SIGTERM, SIGHUP and SIGQUIT
  // leave the terminal sane and then end the process as they would have (a
  // signal ignored at start stays ignored); Ctrl-Z leaves it sane while
  // the program is stopped.
  Terminal(int out_fd, std::function<Keyboard*()> keyboard);
  ~Terminal() override;

  // 80, or the terminal's width when it is narrower; always 25 rows.
  [[nodiscard]] int columns() const override;
  [[nodiscard]] int rows() const override;
  // Asks the terminal where its cursor is and places the 25 rows on the
  // terminal accordingly; from then on keys typed are not echoed. A cursor
  // right of the last column comes back as column 81; a cursor on the
  // terminal's last row, as on the row above once the terminal has scrolled
  // by one line. Without an answer, and on a terminal of no size (which
  // nothing draws, so nothing answers): row 24 after two fresh lines.
  Position cursor() override;
  void put(int row, int column, std::uint8_t code,
           std::uint8_t attribute) override;
  void scroll_up(int top, int bottom, std::uint8_t attribute) override;
  void clear(int top, int bottom, std::uint8_t attribute) override;
  void move_cursor(int row, int column) override;
  void bell() override;
  void flush() override;

  // Writes out what is drawn, then colours, scroll region and cursor as
  // they were. Safe to call more than once.
  void restore();
  // As `restore`, taking no memory at all: what was drawn is written as it
  // stands, without the last cursor move. For an end without memory; the
  // keyboard's `restore_at_once` puts the mode back.
  void restore_at_once();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace host

#endif  // HOST_TERMINAL_H_
