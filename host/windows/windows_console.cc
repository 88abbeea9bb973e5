// The 80 by 25 screen on the Win32 console and the keyboard read from its
// input records.
//
// Rows: the 25 screen rows are a band of the console window's rows, placed
// as on a terminal. In a window of 25 rows they are its rows. In a taller
// one the band starts at the row where the cursor stood and ends no lower
// than the window's last row; in a shorter one it ends on the last row and
// its top rows lie above the window. A scroll of rows 1 to 24 moves the
// window's rows from its top down to the band's row 24 up by one with the
// console's scroll call, so what stood above the band moves with it, and the
// band's row 25 stays. Columns beyond the 80th are never written.
//
// Cells are gathered while they follow one another on a row and written with
// one call; the cursor is moved when what was drawn is flushed.
#include "host/windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "dos/cp437.h"

namespace host {

namespace {

constexpr int kModelRows = 25;
constexpr int kModelColumns = 80;
constexpr DWORD kKeyPollMilliseconds = 50;

// The byte a typed character is on the PC: ASCII and the control
// characters as they are, others as their code page 437 code.
std::uint8_t code_of_character(wchar_t ch) {
  if (ch < 0x80) {
    return static_cast<std::uint8_t>(ch);
  }
  return dos::cp437::code_of(static_cast<char32_t>(ch)).value_or('?');
}

// Keys that only change the next key: no key press of their own.
bool is_modifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> pc_key(const KEY_EVENT_RECORD& key) {
  if (key.bKeyDown == FALSE || is_modifier(key.wVirtualKeyCode)) {
    return std::nullopt;
  }
  const wchar_t ch = key.uChar.UnicodeChar;
  const DWORD state = key.dwControlKeyState;
  // Alt with a letter has no character on the PC; Alt with Ctrl is AltGr,
  // which types one.
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
                   (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0;
  if (ch != 0 && !alt) {
    return std::string(1, static_cast<char>(code_of_character(ch)));
  }
  if (key.wVirtualScanCode == 0) {
    return std::nullopt;
  }
  std::string out(1, '\0');
  out.push_back(static_cast<char>(key.wVirtualScanCode & 0xFFU));
  return out;
}

Band place_band(const CONSOLE_SCREEN_BUFFER_INFO& info, int columns) {
  const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int y = info.dwCursorPosition.Y;
  // A window scrolled away from the cursor is taken as showing it, as the
  // console shows it again at the next output.
  int top = info.srWindow.Top;
  if (y < top) {
    top = y;
  } else if (y >= top + height) {
    top = y - height + 1;
  }
  const int row = y - top + 1;
  const int offset = height >= kModelRows
                         ? std::min(height - kModelRows, row - 1)
                         : height - kModelRows;
  // A cursor right of the screen's columns is column 81, past the last.
  const int column = std::clamp(info.dwCursorPosition.X + 1, 1, columns + 1);
  return Band{top, top + offset, Position{row - offset, column}};
}

struct WindowsConsole::State {
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE in = INVALID_HANDLE_VALUE;
  int columns = kModelColumns;
  int buffer_rows = kModelRows;
  // Console rows of the window's top and of the band's row 1.
  int window_top = 0;
  int band_top = 0;
  // Cells waiting to be written: a run on one row from run_column on.
  std::vector<CHAR_INFO> run;
  int run_y = 0;
  int run_x = 0;
  // Where the cursor is to be shown at the next flush, in console cells.
  bool cursor_pending = false;
  COORD cursor{0, 0};
  std::mutex lock;

  void measure() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(out, &info) == 0) {
      return;
    }
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    columns = std::clamp(width, 1, kModelColumns);
    buffer_rows = std::max<int>(info.dwSize.Y, 1);
  }

  [[nodiscard]] int console_row(int row) const { return band_top + row - 1; }
  [[nodiscard]] bool on_console(int y) const {
    return y >= 0 && y < buffer_rows;
  }

  void write_run() {
    if (run.empty()) {
      return;
    }
    const auto length = static_cast<SHORT>(run.size());
    SMALL_RECT area{static_cast<SHORT>(run_x), static_cast<SHORT>(run_y),
                    static_cast<SHORT>(run_x + length - 1),
                    static_cast<SHORT>(run_y)};
    ::WriteConsoleOutputW(out, run.data(), COORD{length, 1}, COORD{0, 0},
                          &area);
    run.clear();
  }

  void flush() {
    write_run();
    if (cursor_pending) {
      ::SetConsoleCursorPosition(out, cursor);
      cursor_pending = false;
    }
  }
};

WindowsConsole::WindowsConsole(HANDLE output, HANDLE input)
    : state_(std::make_unique<State>()) {
  state_->out = output;
  state_->in = input;
  state_->measure();
}

WindowsConsole::~WindowsConsole() { restore(); }

int WindowsConsole::columns() const { return state_->columns; }

int WindowsConsole::rows() const { return kModelRows; }

Position WindowsConsole::cursor() {
  State& s = *state_;
  const std::scoped_lock guard(s.lock);
  s.flush();
  s.measure();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(s.out, &info) == 0) {
    s.window_top = 0;
    s.band_top = 0;
    return Position{1, 1};
  }
  const Band band = place_band(info, s.columns);
  s.window_top = band.window_top;
  s.band_top = band.top;
  return band.cursor;
}

void WindowsConsole::put(int row, int column, std::uint8_t code,
                         std::uint8_t attribute) {
  State& s = *state_;
  const std::scoped_lock guard(s.lock);
  const int y = s.console_row(row);
  if (!s.on_console(y) || column < 1 || column > s.columns) {
    return;
  }
  const int x = column - 1;
  if (!s.run.empty() &&
      (y != s.run_y || x != s.run_x + static_cast<int>(s.run.size()))) {
    s.write_run();
  }
  if (s.run.empty()) {
    s.run_y = y;
    s.run_x = x;
  }
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<WCHAR>(dos::cp437::code_point(code));
  // Bit 7, blinking on the PC, is the bright background on the console, as
  // on a PC screen with blinking turned off.
  cell.Attributes = attribute;
  s.run.push_back(cell);
}

void WindowsConsole::scroll_up(int top, int bottom, std::uint8_t attribute) {
  State& s = *state_;
  const std::scoped_lock guard(s.lock);
  s.write_run();
  const int first =
      std::max(0, top == 1 ? std::min(s.window_top, s.console_row(1))
                           : s.console_row(top));
  const int last = std::min(s.console_row(bottom), s.buffer_rows - 1);
  if (last < 0) {
    return;  // none of it is on the console
  }
  CHAR_INFO fill{};
  fill.Char.UnicodeChar = L' ';
  fill.Attributes = attribute;
  const auto right = static_cast<SHORT>(s.columns - 1);
  if (last > first) {
    const SMALL_RECT moved{0, static_cast<SHORT>(first + 1), right,
                           static_cast<SHORT>(last)};
    ::ScrollConsoleScreenBufferW(s.out, &moved, nullptr,
                                 COORD{0, static_cast<SHORT>(first)}, &fill);
    return;
  }
  DWORD done = 0;
  const COORD at{0, static_cast<SHORT>(last)};
  ::FillConsoleOutputCharacterW(s.out, L' ', static_cast<DWORD>(s.columns), at,
                                &done);
  ::FillConsoleOutputAttribute(s.out, attribute, static_cast<DWORD>(s.columns),
                               at, &done);
}

void WindowsConsole::clear(int top, int bottom, std::uint8_t attribute) {
  State& s = *state_;
  const std::scoped_lock guard(s.lock);
  s.write_run();
  for (int row = top; row <= bottom; ++row) {
    const int y = s.console_row(row);
    if (!s.on_console(y)) {
      continue;
    }
    DWORD done = 0;
    const COORD at{0, static_cast<SHORT>(y)};
    ::FillConsoleOutputCharacterW(s.out, L' ', static_cast<DWORD>(s.columns),
                                  at, &done);
    ::FillConsoleOutputAttribute(s.out, attribute,
                                 static_cast<DWORD>(s.columns), at, &done);
  }
}

void WindowsConsole::move_cursor(int row, int column) {
  State& s = *state_;
  const std::scoped_lock guard(s.lock);
  const int y = s.console_row(row);
  if (!s.on_console(y)) {
    return;
  }
  s.cursor = COORD{static_cast<SHORT>(std::clamp(column, 1, s.columns) - 1),
                   static_cast<SHORT>(y)};
  s.cursor_pending = true;
}

void WindowsConsole::bell() {
  State& s = *state_;
  const std::scoped_lock guard(s.lock);
  s.flush();
  DWORD done = 0;
  ::WriteConsoleW(s.out, L"\a", 1, &done, nullptr);
}

void WindowsConsole::flush() {
  State& s = *state_;
  const std::scoped_lock guard(s.lock);
  s.flush();
}

std::optional<std::string> WindowsConsole::poll_key() {
  State& s = *state_;
  flush();
  const ULONGLONG deadline = ::GetTickCount64() + kKeyPollMilliseconds;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    if (::WaitForSingleObject(s.in, left) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    INPUT_RECORD record{};
    DWORD n = 0;
    if (::ReadConsoleInputW(s.in, &record, 1, &n) == 0) {
      ::Sleep(left);
      return std::nullopt;
    }
    if (n == 1) {
      if (auto key = record.EventType == KEY_EVENT
                         ? pc_key(record.Event.KeyEvent)
                         : std::nullopt) {
        return key;
      }
    }
    if (left == 0) {
      return std::nullopt;
    }
  }
}

void WindowsConsole::discard_keys() { ::FlushConsoleInputBuffer(state_->in); }

void WindowsConsole::restore() {
  State& s = *state_;
  const std::scoped_lock guard(s.lock);
  s.flush();
}

}  // namespace host
