// The signal handlers that leave the terminal as it was: they only read the
// state kept here, which is filled in before they can run.
#include "host/linux/terminal_signals.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "host/linux/ending_signals.h"

namespace host::terminal_signals {

namespace {

// + TSTP, CONT, WINCH
constexpr std::size_t kHandled = kEndingSignals.size() + 3;

struct SignalState {
  volatile std::sig_atomic_t output = -1;  // the terminal drawn on, or -1
  volatile std::sig_atomic_t changed = 0;  // the mode differs from `saved`
  volatile std::sig_atomic_t continued = 0;
  volatile std::sig_atomic_t resized = 0;
  int termios_fd = -1;
  volatile std::sig_atomic_t answer_fd = -1;  // an answer is due there
  timespec answer_deadline{};                 // on the monotonic clock
  termios saved{};
  termios now{};
  std::array<struct sigaction, kHandled> old_actions{};
  std::array<int, kHandled> numbers{};
  std::array<bool, kHandled> installed{};
  bool active = false;
};
SignalState g_state;  // NOLINT: reached from signal handlers

void put_back() {
  const int fd = g_state.output;
  if (fd >= 0) {
    std::size_t done = 0;
    while (done < kSaneBytes.size()) {
      const ssize_t n =
          ::write(fd, kSaneBytes.data() + done, kSaneBytes.size() - done);
      if (n <= 0 && errno != EINTR) {
        break;
      }
      done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  }
  // In the background the mode was put back as the program stopped, and
  // setting it there would stop the program again.
  if (g_state.changed != 0 && in_foreground(g_state.termios_fd)) {
    ::tcsetattr(g_state.termios_fd, TCSANOW, &g_state.saved);
  }
}

// The bytes read while a late answer was awaited that are not part of it.
struct Others {
  std::array<char, 256> bytes{};
  std::size_t count = 0;
  void add(const char* from, std::size_t n) {
    for (std::size_t i = 0; i < n && count < bytes.size(); ++i) {
      bytes.at(count++) = from[i];
    }
  }
};

int milliseconds_until(const timespec& deadline) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ms = (deadline.tv_sec - now.tv_sec) * 1000LL +
                       (deadline.tv_nsec - now.tv_nsec) / 1'000'000LL;
  return ms <= 0 ? 0 : static_cast<int>(ms);
}

// Reads the terminal's input, raw, until the answer ESC [ row ; column R
// has come or its time is up; the other bytes are kept in `others`.
void take_late_answer(Others& others) {
  const int fd = g_state.answer_fd;
  termios before{};
  if (fd < 0 || !in_foreground(fd) || ::tcgetattr(fd, &before) != 0) {
    return;
  }
  g_state.answer_fd = -1;
  termios raw = before;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &raw);
  std::array<char, 32> match{};  // the answer's bytes so far
  std::size_t matched = 0;
  int stage = 0;  // 0 ESC, 1 '[', 2 row digits, 3 column digits
  int digits = 0;
  for (;;) {
    const int left = milliseconds_until(g_state.answer_deadline);
    pollfd p{fd, POLLIN, 0};
    const int ready = left > 0 ? ::poll(&p, 1, left) : 0;
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    char c = 0;
    if (ready <= 0 || ::read(fd, &c, 1) != 1) {
      break;
    }
    const bool digit = c >= '0' && c <= '9';
    const bool fits =
        (stage == 0 && c == '') || (stage == 1 && c == '[') ||
        (stage >= 2 &&
         (digit || (digits > 0 && c == (stage == 2 ? ';' : 'R'))));
    if (!fits || matched == match.size()) {
      others.add(match.data(), matched);
      matched = 0;
      stage = 0;
      digits = 0;
      if (c != '') {
        others.add(&c, 1);
        continue;
      }
    }
    match.at(matched++) = c;
    if (stage >= 2 && !digit) {
      if (stage == 3) {
        break;  // the whole answer
      }
      digits = 0;
      ++stage;
    } else if (stage >= 2) {
      ++digits;
    } else {
      ++stage;
    }
  }
  ::tcsetattr(fd, TCSANOW, &before);
}

void hand_back(const Others& others, int fd) {
  for (std::size_t i = 0; i < others.count; ++i) {
    if (::ioctl(fd, TIOCSTI, &others.bytes.at(i)) != 0) {
      break;
    }
  }
}

extern "C" void on_ending(int signal_number) {
  Others others;
  const int answer_fd = g_state.answer_fd;
  if (signal_number != SIGHUP) {
    take_late_answer(others);
  }
  put_back();
  hand_back(others, answer_fd);
  // SA_RESETHAND has put back the default action: raised again, the signal
  // ends the process as it would have without this handler.
  ::raise(signal_number);
}

extern "C" void on_stop(int /*signal_number*/) {
  const int saved_errno = errno;
  Others others;
  const int answer_fd = g_state.answer_fd;
  take_late_answer(others);
  put_back();
  hand_back(others, answer_fd);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  ::sigaction(SIGTSTP, &stop, &mine);
  ::raise(SIGTSTP);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the process stops here
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  errno = saved_errno;
}

extern "C" void on_continue(int /*signal_number*/) {
  const int saved_errno = errno;
  g_state.continued = g_state.continued + 1;
  if (g_state.changed != 0 && in_foreground(g_state.termios_fd)) {
    ::tcsetattr(g_state.termios_fd, TCSANOW, &g_state.now);
  }
  errno = saved_errno;
}

extern "C" void on_resize(int /*signal_number*/) {
  g_state.resized = g_state.resized + 1;
}

void install_one(std::size_t i, int number, void (*handler)(int), int flags) {
  g_state.numbers.at(i) = number;
  struct sigaction& old = g_state.old_actions.at(i);
  if (::sigaction(number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
    return;  // a signal ignored from the start stays ignored
  }
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  g_state.installed.at(i) = ::sigaction(number, &action, nullptr) == 0;
}

}  // namespace

void install(int output) {
  if (output >= 0) {
    g_state.output = output;
  }
  if (g_state.active) {
    return;
  }
  g_state.active = true;
  std::size_t i = 0;
  for (const int number : kEndingSignals) {
    install_one(i++, number, &on_ending, SA_RESETHAND);
  }
  install_one(i++, SIGTSTP, &on_stop, SA_RESTART);
  install_one(i++, SIGCONT, &on_continue, SA_RESTART);
  install_one(i, SIGWINCH, &on_resize, SA_RESTART);
}

void uninstall() {
  for (std::size_t i = 0; i < kHandled; ++i) {
    if (g_state.installed.at(i)) {
      ::sigaction(g_state.numbers.at(i), &g_state.old_actions.at(i), nullptr);
      g_state.installed.at(i) = false;
    }
  }
  g_state.active = false;
  g_state.output = -1;
}

void mode_changed(int fd, const termios& saved, const termios& now) {
  g_state.changed = 0;
  g_state.termios_fd = fd;
  g_state.saved = saved;
  g_state.now = now;
  g_state.changed = 1;
}

void mode_restored() { g_state.changed = 0; }

void answer_due(int fd, int milliseconds) {
  g_state.answer_fd = -1;
  if (milliseconds <= 0) {
    return;
  }
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000L;
  if (deadline.tv_nsec >= 1'000'000'000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1'000'000'000L;
  }
  g_state.answer_deadline = deadline;
  g_state.answer_fd = fd;
}

bool in_foreground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

unsigned continued_count() { return static_cast<unsigned>(g_state.continued); }

unsigned resized_count() { return static_cast<unsigned>(g_state.resized); }

}  // namespace host::terminal_signals
