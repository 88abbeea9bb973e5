// The console's pure rules: which key a key event is on the PC, and where
// the 25 screen rows lie in console windows of every height.
#include "host/windows/windows_console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace host {
namespace {

KEY_EVENT_RECORD key(WORD virtual_key, WORD scan, wchar_t ch, DWORD state = 0,
                     bool down = true) {
  KEY_EVENT_RECORD k{};
  k.bKeyDown = down ? TRUE : FALSE;
  k.wRepeatCount = 1;
  k.wVirtualKeyCode = virtual_key;
  k.wVirtualScanCode = scan;
  k.uChar.UnicodeChar = ch;
  k.dwControlKeyState = state;
  return k;
}

TEST(WindowsConsoleKeys, KeyEventsAreThePcsKeys) {
  using namespace std::string_literals;
  struct Case {
    const char* what = "";
    KEY_EVENT_RECORD event{};
    std::optional<std::string> pc;
  };
  const Case cases[] = {
      {"letter", key('A', 0x1E, L'a'), "a"},
      {"Enter", key(VK_RETURN, 0x1C, L'\r'), "\r"},
      {"Backspace", key(VK_BACK, 0x0E, L'\b'), "\b"},
      {"Escape", key(VK_ESCAPE, 0x01, 0x1B), "\x1b"},
      {"Ctrl-A", key('A', 0x1E, 1, LEFT_CTRL_PRESSED), "\x01"},
      {"F1", key(VK_F1, 0x3B, 0), "\0\x3b"s},
      {"up arrow", key(VK_UP, 0x48, 0, ENHANCED_KEY), "\0\x48"s},
      {"Alt-X", key('X', 0x2D, L'x', LEFT_ALT_PRESSED), "\0\x2d"s},
      {"AltGr-Q", key('Q', 0x10, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
       "@"},
      {"e acute", key('E', 0x12, L'\u00E9'), "\x82"},
      {"box corner", key(0, 0, L'\u2554'), "\xc9"},
      {"no code page 437 glyph", key(0, 0, L'\u20AC'), "?"},
      {"released", key('A', 0x1E, L'a', 0, false), std::nullopt},
      {"Shift alone", key(VK_SHIFT, 0x2A, 0, SHIFT_PRESSED), std::nullopt},
      {"Caps Lock", key(VK_CAPITAL, 0x3A, 0), std::nullopt},
      {"nothing at all", key(0, 0, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc_key(c.event), c.pc) << c.what;
  }
}

CONSOLE_SCREEN_BUFFER_INFO console(SHORT top, SHORT height, SHORT x, SHORT y) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  info.dwSize = COORD{120, 9001};
  info.srWindow = SMALL_RECT{0, top, 119, static_cast<SHORT>(top + height - 1)};
  info.dwCursorPosition = COORD{x, y};
  return info;
}

TEST(WindowsConsoleBand, TheRowsLieInTheWindowAroundTheCursor) {
  struct Case {
    const char* what = "";
    CONSOLE_SCREEN_BUFFER_INFO info{};
    int window_top = 0;
    int top = 0;
    Position cursor;
  };
  const Case cases[] = {
      {"a window of 25 rows is the screen",
       console(100, 25, 4, 110),
       100,
       100,
       {11, 5}},
      {"a taller one starts at the cursor",
       console(100, 40, 0, 105),
       100,
       105,
       {1, 1}},
      {"and ends no lower than its bottom",
       console(100, 40, 0, 139),
       100,
       115,
       {25, 1}},
      {"a shorter one ends at its bottom",
       console(100, 20, 0, 119),
       100,
       95,
       {25, 1}},
      {"a window scrolled up from the cursor",
       console(0, 25, 0, 200),
       176,
       176,
       {25, 1}},
      {"a window scrolled down from the cursor",
       console(300, 25, 0, 200),
       200,
       200,
       {1, 1}},
      {"a cursor right of column 80", console(0, 25, 100, 3), 0, 0, {4, 81}},
  };
  for (const Case& c : cases) {
    const Band band = place_band(c.info, 80);
    EXPECT_EQ(band.window_top, c.window_top) << c.what;
    EXPECT_EQ(band.top, c.top) << c.what;
    EXPECT_EQ(band.cursor.row, c.cursor.row) << c.what;
    EXPECT_EQ(band.cursor.column, c.cursor.column) << c.what;
  }
}

}  // namespace
}  // namespace host
