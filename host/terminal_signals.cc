// The signal handlers that leave the terminal as it was: they only read the
// state kept here, which is filled in before they can run.
#include "host/terminal_signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace host::terminal_signals {

namespace {

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP,
                                               SIGQUIT};
constexpr std::size_t kHandled = kEndingSignals.size() + 2;  // + TSTP, CONT

struct State {
  volatile std::sig_atomic_t output = -1;  // the terminal drawn on, or -1
  volatile std::sig_atomic_t changed = 0;  // the mode differs from `saved`
  volatile std::sig_atomic_t continued = 0;
  int termios_fd = -1;
  termios saved{};
  termios now{};
  std::array<struct sigaction, kHandled> old_actions{};
  std::array<int, kHandled> numbers{};
  std::array<bool, kHandled> installed{};
  bool active = false;
};
State g_state;  // NOLINT: reached from signal handlers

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
  if (g_state.changed != 0) {
    ::tcsetattr(g_state.termios_fd, TCSANOW, &g_state.saved);
  }
}

extern "C" void on_ending(int signal_number) {
  put_back();
  // SA_RESETHAND has put back the default action: raised again, the signal
  // ends the process as it would have without this handler.
  ::raise(signal_number);
}

extern "C" void on_stop(int /*signal_number*/) {
  const int saved_errno = errno;
  put_back();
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
  install_one(i, SIGCONT, &on_continue, SA_RESTART);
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

bool in_foreground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

unsigned continued_count() { return static_cast<unsigned>(g_state.continued); }

}  // namespace host::terminal_signals
