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

constexpr int kLastRow = 25;  // reached only through `set_row`
constexpr int kTabStop = 8;

// The cursor where the screen has it, the first time it is needed.
void place(Console& c) {
  c.placed = true;
  const host::Position at = the_host().screen().cursor();
  c.row = std::clamp(at.row, 1, kLastRow);
  // A cursor beyond the last column is a full row: the first glyph starts
  // a new line rather than overwrite what stands there.
  c.column = std::clamp(at.column, 1, c.width + 1);
}

Console& con() {
  Console& c = runtime().console;
  if (!c.placed) {
    place(c);
  }
  return c;
}
host::Screen& screen() { return the_host().screen(); }

// The visible cursor follows the console's; a full row (column 81) shows
// it on the last column.
void show_cursor() {
  const Console& c = con();
  screen().move_cursor(c.row, std::min(c.column, c.width));
}

// A new line on the screen: column 1, the next row, or a scroll of rows 1
// to 24 when the cursor is on row 24 or 25.
void new_line_on_screen() {
  Console& c = con();
  c.column = 1;
  c.row = std::min(c.row, kTextAreaBottom);
  if (c.row < kTextAreaBottom) {
    ++c.row;
  } else {
    screen().scroll_up(1, kTextAreaBottom, c.attribute);
  }
}

// A glyph at the cursor, after a new line when the row is full.
void put_glyph(std::uint8_t code) {
  Console& c = con();
  if (c.column > c.width) {
    new_line_on_screen();
  }
  screen().put(c.row, c.column, code, c.attribute);
  ++c.column;
}

// Bytes on the redirected standard output. Runs of bytes that go out
// unchanged are written with one call; 13 and 10 become the pair 13, 10
// and a zero byte is left out.
void put_on_stream(std::string_view bytes) {
  Console& c = con();
  host::Host& h = the_host();
  std::size_t run = 0;  // start of the bytes not yet written
  const auto write_run = [&](std::size_t end) {
    if (end > run) {
      h.write_stdout(bytes.substr(run, end - run));
    }
    run = end + 1;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    switch (static_cast<std::uint8_t>(bytes[i])) {
      case 0:
        write_run(i);
        ++c.stream_column;
        break;
      case 10:
      case 13:
        write_run(i);
        h.write_stdout("\r\n");
        c.stream_column = 1;
        break;
      case 11:
      case 12:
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
  write_run(bytes.size());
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
      break;
    case 9:
      do {
        put_glyph(' ');
      } while ((c.column - 1) % kTabStop != 0);
      break;
    case 10:
    case 13:
      new_line_on_screen();
      break;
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
}

// The column an item starts from: the screen's, or the stream's.
int current_column() {
  const Console& c = con();
  return c.redirected ? c.stream_column : c.column;
}

// Every byte of an item through `console_put`; the visible cursor is moved
// once, after the last.
void put_bytes(std::string_view bytes) {
  if (con().redirected) {
    put_on_stream(bytes);
    return;
  }
  for (const char ch : bytes) {
    put_on_screen(static_cast<std::uint8_t>(ch));
  }
  show_cursor();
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
  c.placed = false;
}

void console_put(std::uint8_t byte) {
  const char ch = static_cast<char>(byte);
  put_bytes(std::string_view(&ch, 1));
}

void console_new_line() {
  Console& c = con();
  if (c.redirected) {
    the_host().write_stdout("\r\n");
    c.stream_column = 1;
    return;
  }
  new_line_on_screen();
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
  put_bytes(std::string(static_cast<std::size_t>(blanks), ' '));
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
  if (!runtime().console.redirected) {
    screen().flush();  // what was printed is seen before the key is taken
  }
  if (!h.stdin_is_console()) {
    const auto byte = h.read_stdin_byte();
    if (!byte) {
      end_program();
    }
    return Text(std::string(1, static_cast<char>(*byte)));
  }
  const auto key = h.poll_key();
  return key ? Text(*key) : Text();
}

void wait_any_key() {
  while (wait_key().empty()) {
  }
}

}  // namespace common
