// Putting a rewritten file's old text back on Linux, from the program's end
// or from a signal handler: only calls that are safe in a handler (pread,
// pwrite, ftruncate, fstat, unlink), on descriptors and a path taken while
// the rewrite was started, through a buffer that is never allocated.
#include "host/linux/rewrite_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "host/linux/ending_signals.h"

namespace host::rewrite_guard {

namespace {

struct GuardedRewrite {
  volatile std::sig_atomic_t armed = 0;
  int copy_fd = -1;
  int target_fd = -1;
  bool regular = false;  // a device keeps no text to put back
  std::array<char, PATH_MAX> mark{};
  std::array<struct sigaction, kEndingSignals.size()> previous{};
  std::array<bool, kEndingSignals.size()> installed{};
  std::array<char, std::size_t{64} * 1024> buffer{};
};
GuardedRewrite g_state;  // NOLINT: reached from signal handlers

// Writes all of n bytes at `at`; false when the target takes no more.
bool write_all_at(int fd, const char* bytes, std::size_t n, off_t at) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w =
        ::pwrite(fd, bytes + done, n - done, at + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) {
      continue;
    }
    if (w <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// The copy's bytes over the target from its start, the target cut where
// they end (a cut that reports a failure but left the file at that length
// has happened all the same); the mark deleted once that is done.
void put_back() {
  const int saved_errno = errno;
  bool whole = true;
  if (g_state.regular) {
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(g_state.copy_fd, g_state.buffer.data(),
                                g_state.buffer.size(), at);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0 ||
          (n > 0 && !write_all_at(g_state.target_fd, g_state.buffer.data(),
                                  static_cast<std::size_t>(n), at))) {
        whole = false;
        break;
      }
      if (n == 0) {
        break;
      }
      at += n;
    }
    struct stat st {};
    if (whole && ::ftruncate(g_state.target_fd, at) != 0 &&
        (::fstat(g_state.target_fd, &st) != 0 || st.st_size != at)) {
      whole = false;
    }
  }
  if (whole) {
    ::unlink(g_state.mark.data());
  }
  errno = saved_errno;
}

extern "C" void put_back_and_reraise(int signal_number);

// Puts back the actions there were before `arm`, where this guard's own
// handler still stands.
void restore_actions() {
  for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
    if (!g_state.installed.at(k)) {
      continue;
    }
    struct sigaction now {};
    if (::sigaction(kEndingSignals.at(k), nullptr, &now) == 0 &&
        now.sa_handler == &put_back_and_reraise) {
      ::sigaction(kEndingSignals.at(k), &g_state.previous.at(k), nullptr);
    }
    g_state.installed.at(k) = false;
  }
}

extern "C" void put_back_and_reraise(int signal_number) {
  if (g_state.armed != 0) {
    g_state.armed = 0;
    put_back();
  }
  // The action from before takes the signal as soon as this handler
  // returns (it is held back meanwhile): the terminal's, or the end.
  restore_actions();
  ::raise(signal_number);
}

void close_descriptors() {
  for (int* fd : {&g_state.copy_fd, &g_state.target_fd}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
}

}  // namespace

bool arm(int copy_fd, int target_fd, const std::string& mark_path) {
  disarm();
  if (mark_path.size() >= g_state.mark.size()) {
    return false;
  }
  g_state.copy_fd = ::fcntl(copy_fd, F_DUPFD_CLOEXEC, 0);
  g_state.target_fd = ::fcntl(target_fd, F_DUPFD_CLOEXEC, 0);
  struct stat st {};
  if (g_state.copy_fd < 0 || g_state.target_fd < 0 ||
      ::fstat(g_state.target_fd, &st) != 0) {
    close_descriptors();
    return false;
  }
  g_state.regular = S_ISREG(st.st_mode);
  std::memcpy(g_state.mark.data(), mark_path.c_str(), mark_path.size() + 1);
  struct sigaction action {};
  action.sa_handler = &put_back_and_reraise;
  action.sa_mask = ending_signal_set();
  for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
    struct sigaction& previous = g_state.previous.at(k);
    if (::sigaction(kEndingSignals.at(k), nullptr, &previous) != 0 ||
        previous.sa_handler == SIG_IGN) {
      continue;  // a signal ignored from the start stays ignored
    }
    g_state.installed.at(k) =
        ::sigaction(kEndingSignals.at(k), &action, nullptr) == 0;
  }
  g_state.armed = 1;
  return true;
}

void disarm() {
  g_state.armed = 0;
  restore_actions();
  close_descriptors();
}

void finish_rewrite() {
  const sigset_t set = ending_signal_set();
  sigset_t saved;
  ::sigprocmask(SIG_BLOCK, &set, &saved);
  const bool armed = g_state.armed != 0;
  disarm();
  if (armed) {
    ::unlink(g_state.mark.data());
  }
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void put_back_now() {
  const sigset_t set = ending_signal_set();
  sigset_t saved;
  ::sigprocmask(SIG_BLOCK, &set, &saved);
  if (g_state.armed != 0) {
    g_state.armed = 0;
    put_back();
  }
  disarm();
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace host::rewrite_guard
