// The 80 by 25 screen drawn on a real terminal with cursor moves and SGR
// colours. Output is gathered and written in one system call per flush.
//
// Rows: the 25 screen rows are a band of the terminal's rows, terminal row =
// screen row + offset. On a terminal of 25 rows they are its rows. On a
// taller one the band starts at the row where the cursor stood when the
// program started and ends no lower than the terminal's last row, so output
// starts at the cursor as usual and row 25 is never below the bottom. On a
// shorter one the band also starts at the cursor, and its lower rows lie
// below the terminal until they are drawn on: then the terminal scrolls up
// (what scrolls off goes into its history) and the band moves up with it,
// so that every row drawn is shown. A row drawn above the terminal's top
// (after a form feed, or a cursor moved up) brings the band down to it;
// what the terminal showed is first scrolled into the history, unless a
// form feed has just done that. A scroll of rows 1 to 24 scrolls the
// terminal from its top row down to the band's row 24: what stood above the
// band moves up with it (into the terminal's history) instead of being
// overwritten, and the band's row 25 stays.
//
// Others may use the terminal while the program runs: after a stop and a
// continue (Ctrl-Z and fg), and after the terminal has changed its size,
// the band is placed anew before the next thing is drawn, as on a fresh
// terminal of that size: the row drawn on lands on a fresh line below
// whatever the terminal shows now (asked of the terminal when it can
// answer, else its last row).
//
// Columns beyond the 80th are never written; a terminal narrower than 80
// columns gives a screen as wide as it is, and nothing is written beyond
// the terminal's right edge after it has narrowed.
#include "host/linux/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "dos/cp437.h"
#include "host/linux/terminal_codes.h"
#include "host/linux/terminal_signals.h"
#include "host/linux/write_all.h"

namespace host {

namespace {

constexpr int kModelRows = 25;
constexpr int kModelColumns = 80;
constexpr std::uint8_t kPlainAttribute = 7;
constexpr std::size_t kFlushThreshold = 1U << 16U;

// Index: the cursor down one row; on the bottom margin the region scrolls.
constexpr std::string_view kIndex = "\033D";

void append_number(std::string& out, int n) {
  std::array<char, 12> digits{};
  const auto end = std::to_chars(digits.begin(), digits.end(), n).ptr;
  out.append(digits.begin(), end);
}

}  // namespace

struct Terminal::State {
  int out_fd = -1;
  std::function<Keyboard*()> keyboard;
  bool utf8 = false;
  bool no_colour = false;  // NO_COLOR: attributes without colours
  int term_rows = kModelRows;
  int term_columns = kModelColumns;
  int columns = kModelColumns;  // of the screen: at most 80
  int offset = 0;               // terminal row = screen row + offset

  // Output not yet written, and what the terminal has once it is.
  std::string out;
  int at_row = 0;  // terminal cursor; 0: not known
  int at_column = 0;
  int sgr = -1;        // attribute in effect; -1: not known
  int region_top = 0;  // scroll region in effect; 0: none, -1: not known
  int region_bottom = 0;
  bool cursor_hidden = false;
  bool cursor_moved = false;
  bool touched = false;              // anything ever written
  bool guarded = false;              // signals leave the terminal sane
  bool fresh_lines_pending = false;  // the cursor was not known at start
  bool scroll_pending = false;       // it stood on the last row
  bool sized = false;                // the terminal has a size of its own
  // The terminal's rows hold nothing drawn that is not also in its
  // history: a form feed has just scrolled them up.
  bool cleared = false;
  Position shown{1, 1};
  unsigned continued = 0;  // stops and continues seen
  unsigned resized = 0;    // changes of size seen

  void read_size() {
    winsize size{};
    if (::ioctl(out_fd, TIOCGWINSZ, &size) == 0) {
      sized = size.ws_row > 0 && size.ws_col > 0;
      term_rows = size.ws_row >= 2 ? size.ws_row : kModelRows;
      term_columns = size.ws_col > 0 ? size.ws_col : kModelColumns;
    }
  }

  // The terminal was used by others since the band was placed, or changed
  // its size.
  [[nodiscard]] bool disturbed() const {
    return continued != terminal_signals::continued_count() ||
           resized != terminal_signals::resized_count();
  }

  [[nodiscard]] int terminal_row(int row) const { return row + offset; }
  [[nodiscard]] bool visible(int terminal_row) const {
    return terminal_row >= 1 && terminal_row <= term_rows;
  }

  void begin_output(int row) {
    if (!guarded) {
      terminal_signals::install(out_fd);  // from the first thing drawn on
      guarded = true;
    }
    touched = true;
    if (disturbed()) {
      place_anew(row);
    }
    if (scroll_pending) {
      // The terminal scrolls by one line, from its last row.
      out += "\x1b[";
      append_number(out, term_rows);
      out += ";1H";
      out += kIndex;
      at_row = 0;
      scroll_pending = false;
    }
    if (fresh_lines_pending) {
      // Room for the screen below whatever the terminal showed before.
      out += "\r\n\r\n";
      fresh_lines_pending = false;
    }
    if (!cursor_hidden) {
      out += "\x1b[?25l";  // no cursor flicker while drawing
      cursor_hidden = true;
      at_row = 0;  // keys echoed since the last flush may have moved it
    }
  }

  // After a stop and a continue, or a change of size: the band is placed
  // so that screen row `row` is a fresh line below what the terminal shows
  // now. The terminal's cursor, colours and scroll region may have been
  // changed in between, and the cursor shown.
  void place_anew(int row) {
    continued = terminal_signals::continued_count();
    resized = terminal_signals::resized_count();
    write_all(out_fd, out);  // drawn before, where it was meant to go
    out.clear();
    at_row = 0;
    sgr = -1;
    region_top = -1;
    region_bottom = -1;
    cursor_hidden = false;
    scroll_pending = false;
    fresh_lines_pending = false;
    cleared = false;
    read_size();
    std::optional<Position> report;
    if (Keyboard* k = keyboard ? keyboard() : nullptr; k != nullptr && sized) {
      report = k->ask_cursor(out_fd);
    }
    int fresh = term_rows;
    if (!report) {
      out += "\r\n";  // from wherever the cursor is: a line of its own
    } else if (report->column > 1 || report->row > term_rows) {
      fresh = std::min(report->row, term_rows) + 1;
      if (fresh > term_rows) {
        scroll(1, term_rows, 1, kPlainAttribute);
        fresh = term_rows;
      }
    } else {
      fresh = std::max(report->row, 1);
    }
    // Higher up than the band allows (the terminal was cleared meanwhile),
    // the band keeps to the terminal's rows, as at the start, rather than
    // squeeze the rows drawn next into the few above the cursor.
    offset = std::max(fresh - row, std::min(0, term_rows - kModelRows));
  }

  // The terminal row of screen row `row`, brought onto the terminal: a row
  // below its bottom by scrolling the terminal up, one above its top by
  // moving the band down to it (after scrolling everything shown into the
  // history, unless a form feed has just done so).
  int reach(int row) {
    const int r = terminal_row(row);
    if (r > term_rows) {
      scroll(1, term_rows, r - term_rows, kPlainAttribute);
      offset -= r - term_rows;
    } else if (r < 1) {
      if (!cleared) {
        scroll(1, term_rows, term_rows, kPlainAttribute);
        cleared = true;
      }
      offset = 1 - row;
    }
    return terminal_row(row);
  }

  void go_to(int row, int column) {
    if (row == at_row && column == at_column) {
      return;
    }
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    out += 'H';
    at_row = row;
    at_column = column;
  }

  void set_attribute(std::uint8_t attribute) {
    if (sgr != attribute) {
      out += codes::sgr_of(attribute, no_colour);
      sgr = attribute;
    }
  }

  // After the cursor moved `n` columns to the right from a known place.
  void advance(int n) {
    at_column += n;
    if (at_column > term_columns) {
      at_row = 0;  // past the last column, where terminals differ
    }
  }

  // Terminal rows first to last scroll up by `lines`; the new rows are
  // blanks in the attribute's colours. With `first` the terminal's top row,
  // what scrolls off goes into the terminal's history.
  void scroll(int first, int last, int lines, std::uint8_t attribute) {
    if (region_top != first || region_bottom != last) {
      out += "\x1b[";
      append_number(out, first);
      out += ';';
      append_number(out, last);
      out += 'r';
      region_top = first;
      region_bottom = last;
      at_row = 0;  // setting the region moves the cursor
    }
    go_to(last, 1);
    // The new rows take the colours of the attribute's background.
    set_attribute(codes::fill_attribute(attribute));
    for (int i = 0; i < lines; ++i) {
      out += kIndex;
    }
  }

  void glyph(std::uint8_t code) {
    if (utf8) {
      out += dos::cp437::utf8_glyph(code);
    } else {
      out += dos::cp437::ascii_glyph(code);
    }
  }
};

Terminal::Terminal(int out_fd, std::function<Keyboard*()> keyboard)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.out_fd = out_fd;
  s.keyboard = std::move(keyboard);
  s.utf8 = dos::cp437::locale_is_utf8(
      std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  const char* no_colour = std::getenv("NO_COLOR");
  s.no_colour = no_colour != nullptr && *no_colour != '\0';
  s.continued = terminal_signals::continued_count();
  s.resized = terminal_signals::resized_count();
  s.read_size();
  s.columns = std::min(s.term_columns, kModelColumns);
  s.offset = s.term_rows - kModelRows;
}

Terminal::~Terminal() { restore(); }

int Terminal::columns() const { return state_->columns; }

int Terminal::rows() const { return kModelRows; }

Position Terminal::cursor() {
  State& s = *state_;
  flush();
  s.continued = terminal_signals::continued_count();
  s.resized = terminal_signals::resized_count();
  s.read_size();
  s.cleared = false;
  std::optional<Position> report;
  if (Keyboard* k = s.keyboard ? s.keyboard() : nullptr; k != nullptr) {
    k->hush();
    // A terminal of no size is a pseudo-terminal that no terminal draws
    // (a program run by `script` with its output kept, or by a test
    // harness): nothing there answers, so nothing is asked, and the run
    // does not wait out the bound of a late answer.
    if (s.sized) {
      report = k->ask_cursor(s.out_fd);
    }
  }
  if (!report) {
    // Where the cursor is cannot be known: two fresh lines at the bottom,
    // the screen's row 24 on the terminal's row above its last. They are
    // written with the first thing drawn, so a run that shows nothing
    // leaves the terminal as it was.
    s.fresh_lines_pending = true;
    s.offset = s.term_rows - kModelRows;
    return Position{kModelRows - 1, 1};
  }
  int row = std::clamp(report->row, 1, s.term_rows);
  if (row == s.term_rows) {
    // On the last row, as once a screen has filled up: the terminal first
    // scrolls by one line, as the shell's next line would have, and the
    // screen starts on the row above. Each line printed then scrolls up in
    // order, and nothing of it is left under the next prompt. Written with
    // the first thing drawn.
    s.scroll_pending = true;
    --row;
  }
  // The band starts at the cursor's row, and on a taller terminal ends no
  // lower than its last row.
  s.offset = std::min(std::max(s.term_rows - kModelRows, 0), row - 1);
  // A cursor right of the screen's columns is reported as column 81, past
  // the last: the console then starts a new line before it shows anything.
  return Position{row - s.offset, std::clamp(report->column, 1, s.columns + 1)};
}

void Terminal::put(int row, int column, std::uint8_t code,
                   std::uint8_t attribute) {
  State& s = *state_;
  if (column < 1 || column > s.columns || column > s.term_columns) {
    return;
  }
  s.begin_output(row);
  s.go_to(s.reach(row), column);
  s.cleared = false;
  s.set_attribute(attribute);
  s.glyph(code);
  s.advance(1);
  if (s.out.size() >= kFlushThreshold) {
    flush();
  }
}

void Terminal::scroll_up(int top, int bottom, std::uint8_t attribute) {
  State& s = *state_;
  s.begin_output(bottom);
  if (s.terminal_row(bottom) > s.term_rows) {
    s.reach(bottom);  // the rows between are blank: they come up as they are
  }
  const int first = top == 1 ? 1 : std::max(1, s.terminal_row(top));
  const int last = s.terminal_row(bottom);
  if (last < 1) {
    return;  // none of it is on the terminal
  }
  if (last <= first) {
    clear(bottom, bottom, attribute);
    return;
  }
  s.scroll(first, last, 1, attribute);
}

void Terminal::clear(int top, int bottom, std::uint8_t attribute) {
  State& s = *state_;
  s.begin_output(bottom);
  if (top == 1 && bottom == kModelRows - 1) {
    // The whole text area, as a form feed clears it: what it showed is
    // scrolled up into the terminal's history first, not erased for good.
    const int last = std::min(s.terminal_row(bottom), s.term_rows);
    const int lines = last - std::max(1, s.terminal_row(top)) + 1;
    if (last > 1 && lines > 0) {
      s.scroll(1, last, lines, attribute);
      s.cleared = s.terminal_row(top) <= 1;
      return;
    }
  }
  const std::string blanks(
      static_cast<std::size_t>(std::min(s.columns, s.term_columns)), ' ');
  for (int row = top; row <= bottom; ++row) {
    const int r = s.terminal_row(row);
    if (!s.visible(r)) {
      continue;
    }
    s.go_to(r, 1);
    s.set_attribute(codes::fill_attribute(attribute));
    s.out += blanks;
    s.advance(static_cast<int>(blanks.size()));
  }
}

void Terminal::move_cursor(int row, int column) {
  State& s = *state_;
  s.shown = Position{row, column};
  s.cursor_moved = true;
}

void Terminal::bell() {
  State& s = *state_;
  s.touched = true;
  s.out += '\a';
}

void Terminal::flush() {
  State& s = *state_;
  if (s.out.empty() && !s.cursor_moved) {
    return;
  }
  if (s.out.empty() && s.disturbed()) {
    s.begin_output(s.shown.row);  // the cursor goes to a fresh line too
  }
  // The cursor row brought onto the terminal: the next prompt then stands
  // on a line of its own, below everything drawn.
  const int row = s.reach(s.shown.row);
  if (s.region_bottom != 0) {
    s.out += "\x1b[r";
    s.region_top = 0;
    s.region_bottom = 0;
    s.at_row = 0;
  }
  s.go_to(std::clamp(row, 1, s.term_rows),
          std::clamp(s.shown.column, 1, std::min(s.columns, s.term_columns)));
  if (s.sgr != kPlainAttribute && s.sgr != -1) {
    s.out += "\x1b[0m";  // the terminal's own colours between flushes
    s.sgr = kPlainAttribute;
  }
  if (s.cursor_hidden) {
    s.out += "\x1b[?25h";
    s.cursor_hidden = false;
  }
  s.touched = true;
  s.cursor_moved = false;
  write_all(s.out_fd, s.out);
  s.out.clear();
}

void Terminal::restore() {
  State& s = *state_;
  flush();
  if (s.touched) {
    write_all(s.out_fd, terminal_signals::kSaneBytes);
    s.touched = false;
    s.sgr = -1;
  }
}

void Terminal::restore_at_once() {
  State& s = *state_;
  write_all(s.out_fd, s.out);
  s.out.clear();
  if (s.touched) {
    write_all(s.out_fd, terminal_signals::kSaneBytes);
    s.touched = false;
  }
}

}  // namespace host
