// The text screen and the keyboard on a real terminal: the 80 by 25 screen
// drawn with cursor moves and SGR colours, code page 437 glyphs in UTF-8,
// rows 1 to 24 scrolling; keys read in raw, no-echo mode while a key is
// awaited. The terminal is always left sane.
#ifndef HOST_TERMINAL_H_
#define HOST_TERMINAL_H_

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace host {

class Terminal final : public Screen {
 public:
  // out_fd and in_fd are the terminal's output and input descriptors.
  // Nothing is written until the screen is used. SIGINT, SIGTERM, SIGHUP and
  // SIGQUIT leave the terminal sane and then end the process as they would
  // have (a signal ignored at start stays ignored).
  Terminal(int out_fd, int in_fd);
  ~Terminal() override;

  // 80, or the terminal's width when it is narrower; always 25 rows.
  [[nodiscard]] int columns() const override;
  [[nodiscard]] int rows() const override;
  // Asks the terminal where its cursor is (waiting at most 100 ms) and
  // places the 25 rows on the terminal accordingly. A cursor right of the
  // last column comes back as column 81. Without an answer: row 24 after
  // two fresh lines.
  Position cursor() override;
  void put(int row, int column, std::uint8_t code,
           std::uint8_t attribute) override;
  void scroll_up(int top, int bottom, std::uint8_t attribute) override;
  void clear(int top, int bottom, std::uint8_t attribute) override;
  void move_cursor(int row, int column) override;
  void bell() override;
  void flush() override;

  // A key if one is waiting, else nothing after a pause of at most 50 ms.
  // The terminal is raw and does not echo from the first call until a key
  // is returned. Keys without a character are 0 and the PC scan code;
  // Enter is 13, Backspace 8, typed UTF-8 characters their code page 437
  // code ('?' when it has none).
  std::optional<std::string> poll_key();
  void discard_keys();
  // Writes out what is drawn, then colours, scroll region, cursor and
  // termios as they were. Safe to call more than once.
  void restore();
  // As `restore`, taking no memory at all: what was drawn is written as it
  // stands, without the last cursor move. For an end without memory.
  void restore_at_once();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace host

#endif  // HOST_TERMINAL_H_
