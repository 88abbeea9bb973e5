// The 80 by 25 screen drawn on a real terminal with cursor moves and SGR
// colours, and the keyboard read from it in raw, no-echo mode while a key is
// awaited. Output is gathered and written in one system call per flush.
//
// Rows: the 25 screen rows are a band of the terminal's rows. On a terminal
// of 25 rows they are its rows. On a taller one the band starts at the row
// where the cursor stood when the program started and ends no lower than
// the terminal's last row, so output starts at the cursor as usual and row
// 25 is never below the bottom. On a shorter one the band ends on the last
// row and its top rows lie above the terminal and are not shown. A scroll of
// rows 1 to 24 scrolls the terminal from its top row down to the band's row
// 24: what stood above the band moves up with it (into the terminal's
// history) instead of being overwritten, and the band's row 25 stays. Columns
// beyond the 80th are never written; a terminal narrower than 80 columns
// gives a screen as wide as it is.
#include "host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/cp437.h"
#include "host/terminal_codes.h"

namespace host {

namespace {

constexpr int kModelRows = 25;
constexpr int kModelColumns = 80;
constexpr int kCursorQueryMilliseconds = 100;
constexpr int kKeyPollMilliseconds = 50;
// How long the rest of an escape sequence or a UTF-8 character may take.
constexpr int kSequenceMilliseconds = 30;
constexpr std::size_t kFlushThreshold = 1U << 16U;
constexpr std::array<int, 4> kRestoringSignals = {SIGINT, SIGTERM, SIGHUP,
                                                  SIGQUIT};

// Colours back to the terminal's own, the scroll region reset without
// moving the cursor (saved and restored around the reset, which homes it),
// the cursor shown.
constexpr std::string_view kSaneBytes =
    "\x1b[0m\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?25h";

// Index: the cursor down one row; on the bottom margin the region scrolls.
constexpr std::string_view kIndex = "\033D";

// What the signal handlers need to leave the terminal sane. It is filled in
// before the handlers are installed; the handlers only read it.
struct SignalRestore {
  int out_fd = -1;      // the terminal to write kSaneBytes to
  int termios_fd = -1;  // the descriptor whose mode was changed
  termios saved{};      // its mode before the change
  volatile std::sig_atomic_t termios_changed = 0;
};
SignalRestore g_signal_restore;  // NOLINT: reached from signal handlers

extern "C" void restore_and_reraise(int signal_number) {
  const SignalRestore& r = g_signal_restore;
  if (r.out_fd >= 0) {
    std::size_t done = 0;
    while (done < kSaneBytes.size()) {
      const ssize_t n =
          ::write(r.out_fd, kSaneBytes.data() + done, kSaneBytes.size() - done);
      if (n <= 0 && errno != EINTR) {
        break;
      }
      done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  }
  if (r.termios_changed != 0) {
    ::tcsetattr(r.termios_fd, TCSANOW, &r.saved);
  }
  // SA_RESETHAND has put back the default action: raised again, the signal
  // ends the process as it would have without this handler.
  ::raise(signal_number);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;  // the terminal went away: nothing more can be shown
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void append_number(std::string& out, int n) {
  std::array<char, 12> digits{};
  const auto end = std::to_chars(digits.begin(), digits.end(), n).ptr;
  out.append(digits.begin(), end);
}

int milliseconds_left(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return std::max(0, static_cast<int>(left.count()));
}

}  // namespace

struct Terminal::State {
  int out_fd = -1;
  int in_fd = -1;
  bool out_tty = false;
  bool in_tty = false;
  bool utf8 = false;
  int term_rows = kModelRows;
  int term_columns = kModelColumns;
  int columns = kModelColumns;  // of the screen: at most 80
  int offset = 0;               // terminal row = screen row + offset

  termios saved{};
  bool raw = false;

  // Output not yet written, and what the terminal has once it is.
  std::string out;
  int at_row = 0;  // terminal cursor; 0: not known
  int at_column = 0;
  int sgr = -1;        // attribute in effect; -1: not known
  int region_top = 0;  // scroll region in effect; 0: none
  int region_bottom = 0;
  bool cursor_hidden = false;
  bool cursor_moved = false;
  bool touched = false;              // anything ever written
  bool fresh_lines_pending = false;  // the cursor was not known at start
  Position shown{1, 1};

  std::string input;  // keyboard bytes read and not yet taken
  std::array<struct sigaction, kRestoringSignals.size()> old_actions{};
  std::array<bool, kRestoringSignals.size()> installed{};

  [[nodiscard]] int terminal_row(int row) const { return row + offset; }
  [[nodiscard]] bool visible(int terminal_row) const {
    return terminal_row >= 1 && terminal_row <= term_rows;
  }

  void begin_output() {
    touched = true;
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
      out += codes::sgr_of(attribute);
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

  void glyph(std::uint8_t code) {
    if (utf8) {
      out += cp437::utf8_glyph(code);
    } else {
      out += cp437::ascii_glyph(code);
    }
  }

  void read_input(int timeout_ms) {
    pollfd p{in_fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0 || (p.revents & POLLIN) == 0) {
      return;
    }
    std::array<char, 256> buf{};
    const ssize_t n = ::read(in_fd, buf.data(), buf.size());
    if (n > 0) {
      input.append(buf.data(), static_cast<std::size_t>(n));
    }
  }

  void enter_raw() {
    if (raw || !in_tty) {
      return;
    }
    termios mode = saved;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    g_signal_restore.termios_fd = in_fd;
    g_signal_restore.saved = saved;
    g_signal_restore.termios_changed = 1;
    ::tcsetattr(in_fd, TCSANOW, &mode);
    raw = true;
  }

  void leave_raw() {
    if (!raw) {
      return;
    }
    ::tcsetattr(in_fd, TCSANOW, &saved);
    g_signal_restore.termios_changed = 0;
    raw = false;
  }

  std::optional<std::string> take_key();
  std::optional<Position> query_cursor();
  void install_signal_handlers();
  void remove_signal_handlers();
};

// The first whole key of the bytes read, reading a little more when a
// sequence has only begun.
std::optional<std::string> Terminal::State::take_key() {
  if (input.empty()) {
    return std::nullopt;
  }
  codes::KeyInput k = codes::decode_key(input, codes::KeyDecoding{utf8});
  while (k.kind == codes::KeyInput::Kind::kIncomplete) {
    const std::size_t before = input.size();
    read_input(kSequenceMilliseconds);
    k = codes::decode_key(
        input, codes::KeyDecoding{utf8, false, input.size() == before});
  }
  input.erase(0, k.length);
  return k.key;
}

// Asks the terminal where its cursor is. Keys typed before the answer are
// kept for `poll_key`. Nothing when the terminal does not answer in time.
std::optional<Position> Terminal::State::query_cursor() {
  int fd = in_tty ? in_fd : ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  termios before{};
  std::optional<Position> report;
  if (::tcgetattr(fd, &before) == 0) {
    termios mode = before;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    g_signal_restore.termios_fd = fd;
    g_signal_restore.saved = before;
    g_signal_restore.termios_changed = 1;
    ::tcsetattr(fd, TCSANOW, &mode);
    write_all(out_fd, "\x1b[6n");
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(kCursorQueryMilliseconds);
    std::size_t decoded = 0;  // bytes of `got` taken apart
    for (;;) {
      while (!report && decoded < got.size()) {
        const auto k = codes::decode_key(std::string_view(got).substr(decoded),
                                         codes::KeyDecoding{utf8, true});
        if (k.kind == codes::KeyInput::Kind::kIncomplete) {
          break;
        }
        if (k.kind == codes::KeyInput::Kind::kPositionReport) {
          report = Position{k.row, k.column};
          got.erase(decoded, k.length);
        } else {
          decoded += k.length;
        }
      }
      const int left = milliseconds_left(deadline);
      if (report || left == 0) {
        break;
      }
      // A wait that runs out, or a terminal that hangs up, ends the
      // question whatever the clock says: a clock that stands still must
      // not keep the program waiting.
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, left);
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready <= 0 || (p.revents & POLLIN) == 0) {
        break;
      }
      std::array<char, 64> buf{};
      const ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n <= 0) {
        break;
      }
      got.append(buf.data(), static_cast<std::size_t>(n));
    }
    if (fd == in_fd) {
      input += got;
    }
    ::tcsetattr(fd, TCSANOW, &before);
    g_signal_restore.termios_changed = 0;
  }
  if (fd != in_fd) {
    ::close(fd);
  }
  return report;
}

void Terminal::State::install_signal_handlers() {
  g_signal_restore.out_fd = out_tty ? out_fd : -1;
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    struct sigaction action {};
    if (::sigaction(kRestoringSignals.at(i), nullptr, &old_actions.at(i)) !=
            0 ||
        old_actions.at(i).sa_handler == SIG_IGN) {
      continue;  // a signal ignored from the start stays ignored
    }
    action.sa_handler = &restore_and_reraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    installed.at(i) =
        ::sigaction(kRestoringSignals.at(i), &action, nullptr) == 0;
  }
}

void Terminal::State::remove_signal_handlers() {
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (installed.at(i)) {
      ::sigaction(kRestoringSignals.at(i), &old_actions.at(i), nullptr);
      installed.at(i) = false;
    }
  }
  g_signal_restore.out_fd = -1;
}

Terminal::Terminal(int out_fd, int in_fd) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.out_fd = out_fd;
  s.in_fd = in_fd;
  s.out_tty = ::isatty(out_fd) == 1;
  s.in_tty = ::isatty(in_fd) == 1 && ::tcgetattr(in_fd, &s.saved) == 0;
  s.utf8 = cp437::locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                 std::getenv("LANG"));
  winsize size{};
  if (::ioctl(out_fd, TIOCGWINSZ, &size) == 0 ||
      ::ioctl(in_fd, TIOCGWINSZ, &size) == 0) {
    s.term_rows = size.ws_row >= 2 ? size.ws_row : kModelRows;
    s.term_columns = size.ws_col > 0 ? size.ws_col : kModelColumns;
  }
  s.columns = std::min(s.term_columns, kModelColumns);
  s.offset = s.term_rows - kModelRows;
  if (s.out_tty || s.in_tty) {
    s.install_signal_handlers();
  }
}

Terminal::~Terminal() {
  restore();
  state_->remove_signal_handlers();
}

int Terminal::columns() const { return state_->columns; }

int Terminal::rows() const { return kModelRows; }

Position Terminal::cursor() {
  State& s = *state_;
  flush();
  const auto report = s.out_tty ? s.query_cursor() : std::nullopt;
  if (!report) {
    // Where the cursor is cannot be known: two fresh lines at the bottom,
    // the screen's row 24 on the terminal's row above its last. They are
    // written with the first thing drawn, so a run that shows nothing
    // leaves the terminal as it was.
    s.fresh_lines_pending = s.out_tty;
    s.offset = s.term_rows - kModelRows;
    return Position{kModelRows - 1, 1};
  }
  const int row = std::clamp(report->row, 1, s.term_rows);
  s.offset = s.term_rows >= kModelRows
                 ? std::min(s.term_rows - kModelRows, row - 1)
                 : s.term_rows - kModelRows;
  // A cursor right of the screen's columns is reported as column 81, past
  // the last: the console then starts a new line before it shows anything.
  return Position{row - s.offset, std::clamp(report->column, 1, s.columns + 1)};
}

void Terminal::put(int row, int column, std::uint8_t code,
                   std::uint8_t attribute) {
  State& s = *state_;
  const int r = s.terminal_row(row);
  if (!s.visible(r) || column < 1 || column > s.columns) {
    return;
  }
  s.begin_output();
  s.go_to(r, column);
  s.set_attribute(attribute);
  s.glyph(code);
  s.advance(1);
  if (s.out.size() >= kFlushThreshold) {
    flush();
  }
}

void Terminal::scroll_up(int top, int bottom, std::uint8_t attribute) {
  State& s = *state_;
  const int first = top == 1 ? 1 : std::max(1, s.terminal_row(top));
  const int last = std::min(s.terminal_row(bottom), s.term_rows);
  if (last < 1) {
    return;  // none of it is on the terminal
  }
  if (last <= first) {
    clear(bottom, bottom, attribute);
    return;
  }
  s.begin_output();
  if (s.region_top != first || s.region_bottom != last) {
    s.out += "\x1b[";
    append_number(s.out, first);
    s.out += ';';
    append_number(s.out, last);
    s.out += 'r';
    s.region_top = first;
    s.region_bottom = last;
    s.at_row = 0;  // setting the region moves the cursor
  }
  s.go_to(last, 1);
  s.set_attribute(attribute);  // the new row takes the attribute's colours
  s.out += kIndex;
}

void Terminal::clear(int top, int bottom, std::uint8_t attribute) {
  State& s = *state_;
  const std::string blanks(static_cast<std::size_t>(s.columns), ' ');
  for (int row = top; row <= bottom; ++row) {
    const int r = s.terminal_row(row);
    if (!s.visible(r)) {
      continue;
    }
    s.begin_output();
    s.go_to(r, 1);
    s.set_attribute(attribute);
    s.out += blanks;
    s.advance(s.columns);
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
  if (s.region_bottom != 0) {
    s.out += "\x1b[r";
    s.region_top = 0;
    s.region_bottom = 0;
    s.at_row = 0;
  }
  s.go_to(std::clamp(s.terminal_row(s.shown.row), 1, s.term_rows),
          std::clamp(s.shown.column, 1, s.columns));
  if (s.sgr != 7 && s.sgr != -1) {
    s.out += "\x1b[0m";  // the terminal's own colours between flushes
    s.sgr = 7;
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

std::optional<std::string> Terminal::poll_key() {
  State& s = *state_;
  if (!s.in_tty) {
    ::poll(nullptr, 0, kKeyPollMilliseconds);
    return std::nullopt;
  }
  s.enter_raw();
  if (s.input.empty()) {
    s.read_input(kKeyPollMilliseconds);
  }
  auto key = s.take_key();
  if (key) {
    s.leave_raw();  // the wait is over
  }
  return key;
}

void Terminal::discard_keys() {
  State& s = *state_;
  s.input.clear();
  if (s.in_tty) {
    ::tcflush(s.in_fd, TCIFLUSH);
  }
}

void Terminal::restore() {
  State& s = *state_;
  flush();
  s.leave_raw();
  if (s.touched && s.out_tty) {
    write_all(s.out_fd, kSaneBytes);
    s.touched = false;
    s.sgr = -1;
  }
}

void Terminal::restore_at_once() {
  State& s = *state_;
  if (s.out_tty) {
    write_all(s.out_fd, s.out);
  }
  s.out.clear();
  s.leave_raw();
  if (s.touched && s.out_tty) {
    write_all(s.out_fd, kSaneBytes);
    s.touched = false;
  }
}

}  // namespace host
