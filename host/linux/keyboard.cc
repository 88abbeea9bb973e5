// The terminal's keyboard read one byte at a time, so that no more is taken
// than the key awaited or the answer to the program's own question: what
// else was typed stays in the terminal's input for the shell. Bytes read
// while the answer was awaited that are not part of it are handed back to
// the terminal's input (TIOCSTI) when the program is done with the terminal.
//
// Modes: while the screen is drawn on, echo is off, so that keys typed
// during the run wait unseen as in the PC's keyboard buffer; while a key or
// the answer is awaited, the terminal is raw as well. Both are set only in
// the terminal's foreground, taken from the mode the terminal had then, and
// put back on every way out. The raw mode keeps the terminal's own
// translation of input (a carriage return read as a line feed): the
// terminal applies it as bytes come in, so keys typed ahead in one burst
// with the key taken (a paste) wait for the shell as the shell's mode would
// have them, Enter as the line end it reads, never a bare carriage return.
#include "host/linux/keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "dos/cp437.h"
#include "host/linux/terminal_codes.h"
#include "host/linux/terminal_signals.h"
#include "host/linux/write_all.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeyPollMilliseconds = 50;
// How long the rest of an escape sequence or a UTF-8 character may take.
constexpr int kSequenceMilliseconds = 30;
// How long the answer to the cursor question is awaited before the screen
// is placed without it, and how long after the question it is still
// awaited before the program ends or lends the terminal (a slow link).
constexpr int kAnswerMilliseconds = 200;
constexpr int kLateAnswerMilliseconds = 1000;

// What reading one byte gave when it gave no byte.
constexpr int kTimedOut = -1;
constexpr int kInterrupted = -2;
constexpr int kGone = -3;  // the terminal hung up

int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  return std::max(0, static_cast<int>(left.count()));
}

void pause_milliseconds(int ms) { ::poll(nullptr, 0, ms); }

// True when bytes can be handed back to the terminal's input. Asked with
// no byte at all: where the system allows it, the call fails only when it
// comes to read the byte; where it does not (switched off for all but the
// superuser, or not the program's controlling terminal), it fails before.
bool keys_can_go_back(int fd) {
  return ::ioctl(fd, TIOCSTI, nullptr) != 0 && errno == EFAULT;
}

bool same_mode(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

}  // namespace

struct Keyboard::State {
  int fd = -1;
  bool owned = false;
  bool utf8 = false;

  bool quiet = false;              // echo off: the screen is drawn on
  bool reading = false;            // raw: a key or the answer is awaited
  bool lent = false;               // another program uses the terminal
  termios saved{};                 // the mode before this program changed it
  std::optional<termios> applied;  // the mode set; nothing: the saved one
  unsigned applied_continued = 0;  // stops and continues seen when it was

  std::string pending;      // bytes read and not yet taken, in order
  std::size_t decoded = 0;  // of those, the bytes known to be whole keys
  bool answer_due = false;
  Clock::time_point asked_at;
  bool hung_up = false;  // the terminal is gone: no key will come
  // The terminal's mode turns Enter's carriage return into a line feed as
  // it comes in: a line feed read is Enter.
  bool enter_as_line_feed = false;

  void update();
  [[nodiscard]] int read_byte(int timeout_ms) const;
  std::optional<Position> await_answer(Clock::time_point deadline);
  std::optional<std::string> next_key(int wait_ms);
  void settle_answer();
  void hand_back();
  // Whether the answer is still due; the signal handlers know it too.
  void set_answer_due(bool due) {
    answer_due = due;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        asked_at + std::chrono::milliseconds(kLateAnswerMilliseconds) -
        Clock::now());
    terminal_signals::answer_due(fd, due ? static_cast<int>(left.count()) : 0);
  }
  void take(std::size_t length) {
    pending.erase(0, length);
    decoded = decoded > length ? decoded - length : 0;
  }
};

// Sets the mode the program needs now, in the foreground only: a program
// in the background that changed the modes would be stopped, and would
// change them under the shell.
void Keyboard::State::update() {
  if (!terminal_signals::in_foreground(fd)) {
    return;
  }
  if (!(quiet || reading) || lent) {
    if (applied) {
      ::tcsetattr(fd, TCSANOW, &saved);
      terminal_signals::mode_restored();
      applied.reset();
    }
    return;
  }
  if (!applied) {
    if (::tcgetattr(fd, &saved) != 0) {
      return;
    }
    enter_as_line_feed =
        (saved.c_iflag & ICRNL) != 0 && (saved.c_iflag & IGNCR) == 0;
  }
  termios mode = saved;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  if (reading) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
  }
  // After a stop the terminal may have been set otherwise since.
  const unsigned continued = terminal_signals::continued_count();
  if (applied && same_mode(*applied, mode) && applied_continued == continued) {
    return;
  }
  applied_continued = continued;
  terminal_signals::install(-1);
  terminal_signals::mode_changed(fd, saved, mode);
  ::tcsetattr(fd, TCSANOW, &mode);
  applied = mode;
}

// One byte of the terminal's input, waiting at most `timeout_ms`.
int Keyboard::State::read_byte(int timeout_ms) const {
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  if (ready < 0) {
    return errno == EINTR ? kInterrupted : kGone;
  }
  if (ready == 0) {
    return kTimedOut;
  }
  unsigned char byte = 0;
  const ssize_t n = (p.revents & POLLIN) != 0 ? ::read(fd, &byte, 1) : -1;
  if (n == 1) {
    return byte == '\n' && enter_as_line_feed ? '\r' : byte;
  }
  if (n < 0 && errno == EINTR) {
    return kInterrupted;
  }
  // A terminal that hung up answers at once: the wait still takes its time,
  // so that a loop around it does not keep a processor busy.
  pause_milliseconds(timeout_ms);
  return kGone;
}

// Reads until the answer is complete or the deadline passes. Keys typed
// before it are kept in `pending`. A wait that runs out, or a terminal that
// hangs up, ends it whatever the clock says: a clock that stands still must
// not keep the program waiting.
std::optional<Position> Keyboard::State::await_answer(
    Clock::time_point deadline) {
  for (;;) {
    while (decoded < pending.size()) {
      const auto k =
          codes::decode_key(std::string_view(pending).substr(decoded),
                            codes::KeyDecoding{utf8, true, false});
      if (k.kind == codes::KeyInput::Kind::kIncomplete) {
        break;
      }
      if (k.kind == codes::KeyInput::Kind::kPositionReport) {
        pending.erase(decoded, k.length);
        set_answer_due(false);
        return Position{k.row, k.column};
      }
      decoded += k.length;
    }
    const int left = milliseconds_left(deadline);
    if (left == 0) {
      return std::nullopt;
    }
    const int byte = read_byte(left);
    if (byte == kTimedOut) {
      return std::nullopt;
    }
    if (byte == kGone) {
      set_answer_due(false);  // nothing more will come
      return std::nullopt;
    }
    if (byte >= 0) {
      pending.push_back(static_cast<char>(byte));
    }
  }
}

// The next key: from the bytes read ahead, else from the terminal, reading
// the rest of a sequence once it has begun. A late answer is taken out.
std::optional<std::string> Keyboard::State::next_key(int wait_ms) {
  for (;;) {
    if (pending.empty()) {
      const int byte = read_byte(wait_ms);
      if (byte < 0) {
        hung_up = hung_up || byte == kGone;
        return std::nullopt;
      }
      pending.push_back(static_cast<char>(byte));
    }
    auto k =
        codes::decode_key(pending, codes::KeyDecoding{utf8, answer_due, false});
    if (k.kind == codes::KeyInput::Kind::kIncomplete) {
      const int byte = read_byte(kSequenceMilliseconds);
      if (byte >= 0 || byte == kInterrupted) {
        if (byte >= 0) {
          pending.push_back(static_cast<char>(byte));
        }
        continue;
      }
      // No more came: what there is stands as one key.
      k = codes::decode_key(pending,
                            codes::KeyDecoding{utf8, answer_due, true});
    }
    take(k.length);
    if (k.kind == codes::KeyInput::Kind::kPositionReport) {
      set_answer_due(false);
      continue;
    }
    return k.key;
  }
}

// An answer still due is awaited up to its bound, so that it does not
// reach whoever reads the terminal next.
void Keyboard::State::settle_answer() {
  if (!answer_due || !terminal_signals::in_foreground(fd)) {
    return;
  }
  const bool was_reading = reading;
  reading = true;
  update();
  await_answer(asked_at + std::chrono::milliseconds(kLateAnswerMilliseconds));
  set_answer_due(false);  // awaited long enough
  reading = was_reading;
  update();
}

// Bytes read ahead go back to the terminal's input, ahead of what is still
// there: that is read too and given back after them, so the order stays.
// They are given back in the run's mode (no echo), as if typed unseen.
// Where the system refuses it (TIOCSTI switched off, not the superuser),
// they are lost.
void Keyboard::State::hand_back() {
  if (pending.empty()) {
    return;
  }
  if (terminal_signals::in_foreground(fd)) {
    const bool was_reading = reading;
    reading = true;
    update();
    for (int byte = read_byte(0); byte >= 0; byte = read_byte(0)) {
      pending.push_back(static_cast<char>(byte));
    }
    reading = was_reading;
    update();
  }
  for (char& c : pending) {
    if (::ioctl(fd, TIOCSTI, &c) != 0) {
      break;
    }
  }
  pending.clear();
  decoded = 0;
}

Keyboard::Keyboard(int fd, bool owned) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.fd = fd;
  s.owned = owned;
  s.utf8 = dos::cp437::locale_is_utf8(
      std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

Keyboard::~Keyboard() {
  restore();
  if (state_->owned) {
    ::close(state_->fd);
  }
}

void Keyboard::hush() {
  State& s = *state_;
  s.quiet = true;
  s.update();
}

std::optional<Position> Keyboard::ask_cursor(int out_fd) {
  State& s = *state_;
  // Keys typed before the answer comes are read with it: where they cannot
  // be handed back, the question is not asked, so that they stay the
  // shell's.
  if (!terminal_signals::in_foreground(s.fd) || !keys_can_go_back(s.fd)) {
    return std::nullopt;
  }
  s.reading = true;
  s.update();
  int waiting = 0;
  std::optional<Position> answer;
  if (s.pending.empty() && ::ioctl(s.fd, FIONREAD, &waiting) == 0 &&
      waiting == 0) {
    write_all(out_fd, "\x1b[6n");
    s.asked_at = Clock::now();
    s.set_answer_due(true);
    answer = s.await_answer(s.asked_at +
                            std::chrono::milliseconds(kAnswerMilliseconds));
  }
  s.reading = false;
  s.update();
  return answer;
}

std::optional<std::string> Keyboard::poll_key() {
  State& s = *state_;
  if (!terminal_signals::in_foreground(s.fd)) {
    // In the background the key waits until the program is brought to the
    // foreground; reading would stop it.
    pause_milliseconds(kKeyPollMilliseconds);
    return std::nullopt;
  }
  s.reading = true;
  s.update();
  auto key = s.next_key(kKeyPollMilliseconds);
  if (key) {
    s.reading = false;  // the wait is over
    s.update();
  }
  return key;
}

bool Keyboard::hung_up() const { return state_->hung_up; }

void Keyboard::discard_keys() {
  State& s = *state_;
  if (!terminal_signals::in_foreground(s.fd)) {
    return;
  }
  s.settle_answer();
  s.pending.clear();
  s.decoded = 0;
  ::tcflush(s.fd, TCIFLUSH);
}

void Keyboard::lend() {
  State& s = *state_;
  s.settle_answer();
  s.hand_back();
  s.lent = true;
  s.update();
}

void Keyboard::take_back() {
  State& s = *state_;
  s.lent = false;
  s.update();
}

void Keyboard::restore() {
  State& s = *state_;
  s.settle_answer();
  s.hand_back();
  s.quiet = false;
  s.reading = false;
  s.update();
}

void Keyboard::restore_at_once() {
  State& s = *state_;
  if (s.applied && terminal_signals::in_foreground(s.fd)) {
    ::tcsetattr(s.fd, TCSANOW, &s.saved);
    terminal_signals::mode_restored();
    s.applied.reset();
  }
}

}  // namespace host
