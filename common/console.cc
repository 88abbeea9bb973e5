// The console: every byte shown on the 80 by 25 screen or written to the
// redirected standard output, the fit rule, the list form of numbers, tabs,
// picture output, colours, rows and the keyboard.
#include "common/console.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/runtime.h"

namespace common {

namespace {

constexpr int kTextAreaBottom = 24;  // rows 1 to 24 scroll
constexpr int kLastRow = 25;         // reached only through `set_row`
constexpr int kTabStop = 8;

Console& con() { return runtime().console; }
host::Screen& screen() { return the_host().screen(); }

// The visible cursor follows the console's; a full row (column 81) shows
// it on the last column.
void show_cursor() {
  const Console& c = con();
  screen().move_cursor(c.row, std::min(c.column, c.width));
}

// A glyph at the cursor, after a new line when the row is full.
void put_glyph(std::uint8_t code) {
  Console& c = con();
  if (c.column > c.width) {
    console_new_line();
  }
  screen().put(c.row, c.column, code, c.attribute);
  ++c.column;
}

void put_on_stream(std::uint8_t byte) {
  Console& c = con();
  switch (byte) {
    case 0:
      break;
    case 10:
    case 13:
      the_host().write_stdout("\r\n");
      break;
    default: {
      const char ch = static_cast<char>(byte);
      the_host().write_stdout(std::string_view(&ch, 1));
      break;
    }
  }
  switch (byte) {
    case 10:
    case 11:
    case 12:
    case 13:
      c.stream_column = 1;
      break;
    case 9:
      c.stream_column = ((c.stream_column - 1) / kTabStop + 1) * kTabStop + 1;
      break;
    default:
      ++c.stream_column;
      break;
  }
}

// The cursor-moving control bytes 28 to 31. Column 81 counts as the last
// column: the visible cursor stands there.
void move_by_control(std::uint8_t byte) {
  Console& c = con();
  const bool fixed_row = c.row == kLastRow;
  switch (byte) {
    case 28:  // right
      if (c.column < c.width) {
        ++c.column;
      } else if (c.row < kTextAreaBottom) {
        ++c.row;
        c.column = 1;
      }
      break;
    case 29:  // left
      if (c.column > 1) {
        c.column = std::min(c.column, c.width) - 1;
        c.column = std::max(c.column, 1);
      } else if (c.row > 1 && !fixed_row) {
        --c.row;
        c.column = c.width;
      }
      break;
    case 30:  // up
      if (c.row > 1 && !fixed_row) {
        --c.row;
      }
      break;
    default:  // 31, down
      if (c.row < kTextAreaBottom) {
        ++c.row;
      }
      break;
  }
}

void put_on_screen(std::uint8_t byte) {
  Console& c = con();
  switch (byte) {
    case 7:
      screen().bell();
      return;
    case 9:
      do {
        put_glyph(' ');
      } while ((c.column - 1) % kTabStop != 0);
      break;
    case 10:
    case 13:
      console_new_line();
      return;
    case 11:
      c.row = 1;
      c.column = 1;
      break;
    case 12:
      screen().clear(1, kTextAreaBottom, c.attribute);
      c.row = 1;
      c.column = 1;
      break;
    case 28:
    case 29:
    case 30:
    case 31:
      move_by_control(byte);
      break;
    default:
      put_glyph(byte);
      break;
  }
  show_cursor();
}

// The column an item starts from: the screen's, or the stream's.
int current_column() {
  const Console& c = con();
  return c.redirected ? c.stream_column : c.column;
}

void put_bytes(std::string_view bytes) {
  for (const char ch : bytes) {
    console_put(static_cast<std::uint8_t>(ch));
  }
}

// One item of a print list: a new line first when it does not fit in the
// room left on the row, then its bytes, then the follow.
void print_item(std::string_view bytes, Follow follow) {
  const auto length = static_cast<int>(bytes.size());
  const int column = current_column();
  const int room = con().width - (column - 1);
  if (length > 0 && column != 1 && length > room) {
    console_new_line();
  }
  put_bytes(bytes);
  if (follow == Follow::kLineEnd) {
    console_new_line();
  }
}

// Decimal digits of a number, "-" before them when it is negative.
std::string plain_number(std::int32_t n) {
  const auto wide = static_cast<std::int64_t>(n);
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  return wide < 0 ? "-" + digits : digits;
}

// A number in a '#' field of `width` positions: right-aligned with blanks,
// or "%" and the whole number when it is wider than the field.
std::string field_text(std::int32_t n, std::size_t width) {
  const std::string digits = plain_number(n);
  if (digits.size() > width) {
    return "%" + digits;
  }
  return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace

void console_start() {
  Runtime& rt = runtime();
  Console& c = rt.console;
  c = Console{};
  c.redirected = !rt.host->stdout_is_console();
  if (c.redirected) {
    return;
  }
  host::Screen& s = screen();
  c.width = s.columns() > 0 ? s.columns() : c.width;
  c.rows = s.rows() > 0 ? s.rows() : c.rows;
  const host::Position at = s.cursor();
  c.row = std::clamp(at.row, 1, kLastRow);
  c.column = std::clamp(at.column, 1, c.width);
}

void console_put(std::uint8_t byte) {
  if (con().redirected) {
    put_on_stream(byte);
  } else {
    put_on_screen(byte);
  }
}

void console_new_line() {
  Console& c = con();
  if (c.redirected) {
    the_host().write_stdout("\r\n");
    c.stream_column = 1;
    return;
  }
  c.column = 1;
  c.row = std::min(c.row, kTextAreaBottom);
  if (c.row < kTextAreaBottom) {
    ++c.row;
  } else {
    screen().scroll_up(1, kTextAreaBottom, c.attribute);
  }
  show_cursor();
}

void print_text(const Text& t, Follow follow) { print_item(t.view(), follow); }

void print_number(std::int32_t n, Follow follow) {
  const std::string digits = plain_number(n);
  const std::string list_form = (n < 0 ? digits : " " + digits) + " ";
  print_item(list_form, follow);
}

void tab_to(int n) {
  const int width = con().width;
  const int target = (std::max(n, 1) - 1) % width;
  const int at = current_column() - 1;
  int blanks = target - at;
  if (at > target) {
    console_new_line();
    blanks = target;
  }
  for (int i = 0; i < blanks; ++i) {
    console_put(' ');
  }
}

void print_using(const Text& picture,
                 std::initializer_list<std::int32_t> numbers) {
  const std::string_view p = picture.view();
  if (p.find('#') == std::string_view::npos) {
    raise_error(5);
  }
  std::size_t pos = 0;
  // Literal bytes up to the next field or the end of the picture.
  auto literals = [&] {
    const std::size_t field = std::min(p.find('#', pos), p.size());
    put_bytes(p.substr(pos, field - pos));
    pos = field;
  };
  for (const std::int32_t n : numbers) {
    literals();
    if (pos == p.size()) {  // more numbers than fields: the picture again
      pos = 0;
      literals();
    }
    const std::size_t end = std::min(p.find_first_not_of('#', pos), p.size());
    put_bytes(field_text(n, end - pos));
    pos = end;
  }
  literals();
  console_new_line();
}

void set_colour(int foreground) {
  if (foreground < 0 || foreground > 31) {
    raise_error(5);
  }
  Console& c = con();
  c.foreground = foreground;
  const int blink = foreground >= 16 ? 128 : 0;
  c.attribute = static_cast<std::uint8_t>(blink + (c.background % 8) * 16 +
                                          foreground % 16);
}

void set_row(int row) {
  if (row < 1 || row > kLastRow) {
    raise_error(5);
  }
  Console& c = con();
  c.row = row;
  if (!c.redirected) {
    show_cursor();
  }
}

Text wait_key() {
  host::Host& h = the_host();
  if (!h.stdin_is_console()) {
    const auto byte = h.read_stdin_byte();
    if (!byte) {
      end_program();
    }
    return Text(std::string(1, static_cast<char>(*byte)));
  }
  if (!con().redirected) {
    screen().flush();
  }
  const auto key = h.poll_key();
  return key ? Text(*key) : Text();
}

void wait_any_key() {
  while (wait_key().empty()) {
  }
}

}  // namespace common
