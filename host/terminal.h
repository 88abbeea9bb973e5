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
  Terminal(int out_fd, int in_fd);
  ~Terminal() override;

  [[nodiscard]] int columns() const override;
  [[nodiscard]] int rows() const override;
  Position cursor() override;
  void put(int row, int column, std::uint8_t code,
           std::uint8_t attribute) override;
  void scroll_up(int top, int bottom, std::uint8_t attribute) override;
  void clear(int top, int bottom, std::uint8_t attribute) override;
  void move_cursor(int row, int column) override;
  void bell() override;
  void flush() override;

  // A key if one is waiting (raw, no echo, short poll); 0 and the PC scan
  // code for keys without a character.
  std::optional<std::string> poll_key();
  void discard_keys();
  // Colours, scroll region, cursor and termios as they were. Safe to call
  // more than once, and from a signal handler's exit path.
  void restore();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace host

#endif  // HOST_TERMINAL_H_
