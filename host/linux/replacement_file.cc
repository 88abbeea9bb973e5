// Replacement files: an unnamed file of the directory (O_TMPFILE) linked
// under its name when complete; else a hidden name, recorded for handlers of
// the terminating signals that remove it before the program ends.
#include "host/linux/replacement_file.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "host/linux/ending_signals.h"

namespace host {

namespace {

constexpr std::size_t kSlots = 8;
constexpr int kAttempts = 100;

// The hidden names that the signal handlers remove, and the actions they
// hand the signal on to. Filled in before a name is made; the handlers
// only read it.
struct HiddenNames {
  std::array<std::array<char, PATH_MAX>, kSlots> paths{};
  std::array<volatile std::sig_atomic_t, kSlots> used{};
  std::array<struct sigaction, kEndingSignals.size()> previous{};
  bool installed = false;
};
HiddenNames g_hidden;  // NOLINT: reached from signal handlers

extern "C" void remove_hidden_and_reraise(int signal_number) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_hidden.used.at(i) != 0) {
      ::unlink(g_hidden.paths.at(i).data());
    }
  }
  // The action from before takes the signal as soon as this handler
  // returns: the default one ends the program as it would have.
  for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
    if (kEndingSignals.at(k) == signal_number) {
      ::sigaction(signal_number, &g_hidden.previous.at(k), nullptr);
    }
  }
  ::raise(signal_number);
}

void install_handlers() {
  if (g_hidden.installed) {
    return;
  }
  g_hidden.installed = true;
  for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
    struct sigaction& previous = g_hidden.previous.at(k);
    if (::sigaction(kEndingSignals.at(k), nullptr, &previous) != 0 ||
        previous.sa_handler == SIG_IGN) {
      continue;  // a signal ignored from the start stays ignored
    }
    struct sigaction action {};
    action.sa_handler = &remove_hidden_and_reraise;
    action.sa_mask = ending_signal_set();
    ::sigaction(kEndingSignals.at(k), &action, nullptr);
  }
}

// Records a path for the handlers; the slot, or -1 when none is free or the
// path is too long to record.
int record(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    return -1;
  }
  install_handlers();
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_hidden.used.at(i) == 0) {
      std::memcpy(g_hidden.paths.at(i).data(), path.c_str(), path.size() + 1);
      g_hidden.used.at(i) = 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) {
    g_hidden.used.at(static_cast<std::size_t>(slot)) = 0;
  }
}

// The terminating signals held back while a name changes hands, so that
// the program ends before or after the change, never between its steps.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = ending_signal_set();
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_{};
};

std::string hidden_name(int attempt) {
  return ".replacing." + std::to_string(::getpid()) + "." +
         std::to_string(attempt);
}

// Links the unnamed file open on fd under name in the directory; 0 or the
// errno. Without the right to link by descriptor, through /proc.
int link_unnamed(int fd, int dir_fd, const std::string& name) {
  if (::linkat(fd, "", dir_fd, name.c_str(), AT_EMPTY_PATH) == 0) {
    return 0;
  }
  if (errno == EEXIST) {
    return errno;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), dir_fd, name.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  return errno;
}

}  // namespace

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : dir_fd_(std::exchange(other.dir_fd_, -1)),
      dir_(std::move(other.dir_)),
      name_(std::move(other.name_)),
      hidden_(std::exchange(other.hidden_, {})),
      slot_(std::exchange(other.slot_, -1)),
      unnamed_(std::exchange(other.unnamed_, false)),
      named_(std::exchange(other.named_, false)) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    release();
    dir_fd_ = std::exchange(other.dir_fd_, -1);
    dir_ = std::move(other.dir_);
    name_ = std::move(other.name_);
    hidden_ = std::exchange(other.hidden_, {});
    slot_ = std::exchange(other.slot_, -1);
    unnamed_ = std::exchange(other.unnamed_, false);
    named_ = std::exchange(other.named_, false);
  }
  return *this;
}

ReplacementFile::~ReplacementFile() { release(); }

void ReplacementFile::release() {
  if (!hidden_.empty() && dir_fd_ >= 0) {
    ::unlinkat(dir_fd_, hidden_.c_str(), 0);
  }
  hidden_.clear();
  forget(std::exchange(slot_, -1));
  if (dir_fd_ >= 0) {
    ::close(std::exchange(dir_fd_, -1));
  }
}

int ReplacementFile::open(const std::string& dir, const std::string& name,
                          bool unnamed) {
  release();
  dir_ = dir;
  name_ = name;
  dir_fd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) {
    return -1;
  }
  if (unnamed) {
    const int fd =
        ::openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      unnamed_ = true;
      return fd;
    }
    // A file system without unnamed files (or a kernel from before them)
    // gets a hidden name instead.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return -1;
    }
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string hidden = hidden_name(attempt);
    const SignalsHeld held;
    slot_ = record(dir_ + "/" + hidden);
    const int fd = ::openat(dir_fd_, hidden.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      hidden_ = hidden;
      return fd;
    }
    const int err = errno;
    forget(std::exchange(slot_, -1));
    if (err != EEXIST) {
      errno = err;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

int ReplacementFile::give_name(int fd) {
  if (dir_fd_ < 0) {
    return name_.empty() ? 0 : EBADF;  // the NUL device: nothing to name
  }
  const SignalsHeld held;
  if (!unnamed_) {
    if (::renameat(dir_fd_, hidden_.c_str(), dir_fd_, name_.c_str()) != 0) {
      return errno;
    }
    hidden_.clear();
    forget(std::exchange(slot_, -1));
    named_ = true;
    return 0;
  }
  // A name not taken is linked at once; one that is taken is replaced by a
  // rename from a hidden link.
  int err = link_unnamed(fd, dir_fd_, name_);
  if (err == EEXIST) {
    err = replace_by_hidden_link(fd);
  }
  if (err == 0) {
    unnamed_ = false;
    named_ = true;
  }
  return err;
}

int ReplacementFile::replace_by_hidden_link(int fd) const {
  // The link and the rename are made by a child of their own: the held
  // signals keep SIGTERM and its kind from ending the program between the
  // two steps, but a SIGKILL of the program would leave the hidden link
  // beside the old file. The child (which shares this memory until it
  // ends, so it makes only system calls) is not ended by that kill and
  // finishes both steps. Its status is 0 or the errno.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::array<std::string, kAttempts> hidden;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    hidden.at(static_cast<std::size_t>(attempt)) = hidden_name(attempt);
  }
  const int dir_fd = dir_fd_;
  const char* const name = name_.c_str();
  const pid_t child = ::vfork();
  if (child == 0) {
    int err = EEXIST;
    for (const std::string& h : hidden) {
      if (::linkat(fd, "", dir_fd, h.c_str(), AT_EMPTY_PATH) == 0 ||
          (errno != EEXIST && ::linkat(AT_FDCWD, self.c_str(), dir_fd,
                                       h.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
        err = 0;
      } else {
        err = errno;
      }
      if (err == 0) {
        if (::renameat(dir_fd, h.c_str(), dir_fd, name) != 0) {
          err = errno;
          ::unlinkat(dir_fd, h.c_str(), 0);
        }
        break;
      }
      if (err != EEXIST) {
        break;
      }
    }
    ::_exit(err);
  }
  if (child < 0) {
    return errno;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
}

void ReplacementFile::remove_name() {
  if (named_ && dir_fd_ >= 0) {
    ::unlinkat(dir_fd_, name_.c_str(), 0);
    named_ = false;
  }
}

}  // namespace host
