// The text screen and the keyboard on the Win32 console: the 80 by 25 cells
// written with the console's own attributes and code page 437 glyphs as
// their Unicode characters, rows 1 to 24 scrolled with the console's scroll
// call, keys taken one input record at a time while a key is awaited.
#ifndef HOST_WINDOWS_CONSOLE_H_
#define HOST_WINDOWS_CONSOLE_H_

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace host {

class WindowsConsole final : public Screen {
 public:
  // output and input are the console's screen buffer and input handles (as
  // void*, Win32's HANDLE). Nothing is written until the screen is used.
  WindowsConsole(void* output, void* input);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // 80, or the console window's width when it is narrower; always 25 rows.
  [[nodiscard]] int columns() const override;
  [[nodiscard]] int rows() const override;
  // Where the console's cursor is; places the 25 rows in the console window
  // accordingly.
  Position cursor() override;
  void put(int row, int column, std::uint8_t code,
           std::uint8_t attribute) override;
  void scroll_up(int top, int bottom, std::uint8_t attribute) override;
  void clear(int top, int bottom, std::uint8_t attribute) override;
  void move_cursor(int row, int column) override;
  void bell() override;
  void flush() override;

  // A key if one is waiting, else nothing after a wait of at most 50 ms.
  // One input record is taken at a time; keys typed after it stay in the
  // console's buffer. Keys without a character are 0 and the PC scan code;
  // characters are their code page 437 code ('?' when it has none).
  std::optional<std::string> poll_key();
  void discard_keys();
  // Writes out what is drawn and shows the cursor as it was at the start.
  // Safe to call more than once, and from the console's control handler.
  void restore();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace host

#endif  // HOST_WINDOWS_CONSOLE_H_
