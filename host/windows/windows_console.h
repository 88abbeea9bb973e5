// The text screen and the keyboard on the Win32 console: the 80 by 25 cells
// written with the console's own attributes and code page 437 glyphs as
// their Unicode characters, rows 1 to 24 scrolled with the console's scroll
// call, keys taken one input record at a time while a key is awaited.
#ifndef HOST_WINDOWS_CONSOLE_H_
#define HOST_WINDOWS_CONSOLE_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"

namespace host {

// The key of a console key event as the PC keyboard gives it: its
// character (code page 437, '?' when it has none), or 0 and the key's scan
// code for a key without one and for Alt with a key (AltGr, which is Ctrl
// with Alt, types its character). Nothing for a key released and for the
// keys that only change the next one (Shift, Ctrl, Alt, the locks).
std::optional<std::string> pc_key(const KEY_EVENT_RECORD& key);

// Where the 25 screen rows lie in the console: the console rows of the
// window's top and of the band's row 1, and the cursor in screen rows and
// columns (column 81 when it stands right of the screen's columns).
struct Band {
  int window_top = 0;
  int top = 0;
  Position cursor;
};
Band place_band(const CONSOLE_SCREEN_BUFFER_INFO& info, int columns);

class WindowsConsole final : public Screen {
 public:
  // output and input are the console's screen buffer and input handles.
  // Nothing is written until the screen is used.
  WindowsConsole(HANDLE output, HANDLE input);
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
