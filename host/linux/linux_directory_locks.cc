// Turns on Linux: a lock folder made with mkdir, which the file server makes
// atomic (on SMB, where an exclusive creation of a file through a user-space
// mount is not, on NFS and on a local disk alike), holding a file that names
// its holder (this boot of this machine, the process and when it started,
// so that a run on the same machine can tell at once that the holder has
// ended) and is rewritten every second while held. Where no lock folder
// can be made, a lock on the directory itself still keeps the runs of this
// machine apart.
#include "host/linux/linux_directory_locks.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "host/linux/ending_signals.h"
#include "host/lock_wait.h"

namespace host {

namespace {

constexpr std::size_t kSlots = 8;
constexpr std::size_t kContentLimit = 256;

// The lock folders that the signal handlers remove, and the actions they hand
// the signal on to. Filled in before a lock folder is made; the handlers only
// read it.
struct HeldPaths {
  std::array<std::array<char, PATH_MAX>, kSlots> paths{};    // holder files
  std::array<std::array<char, PATH_MAX>, kSlots> folders{};  // lock folders
  std::array<volatile std::sig_atomic_t, kSlots> used{};
  // The holder file's descriptor, closed first: a network file system may
  // refuse to remove a file that is open.
  std::array<volatile std::sig_atomic_t, kSlots> fds{};
  std::array<struct sigaction, kEndingSignals.size()> previous{};
  bool installed = false;
};
HeldPaths g_held;  // NOLINT: reached from signal handlers

extern "C" void remove_locks_and_reraise(int signal_number) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_held.used.at(i) != 0) {
      if (g_held.fds.at(i) >= 0) {
        ::close(g_held.fds.at(i));
      }
      ::unlink(g_held.paths.at(i).data());
      ::rmdir(g_held.folders.at(i).data());
    }
  }
  for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
    if (kEndingSignals.at(k) == signal_number) {
      ::sigaction(signal_number, &g_held.previous.at(k), nullptr);
    }
  }
  ::raise(signal_number);
}

void install_handlers() {
  if (g_held.installed) {
    return;
  }
  g_held.installed = true;
  const sigset_t mask = ending_signal_set();
  for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
    struct sigaction& previous = g_held.previous.at(k);
    if (::sigaction(kEndingSignals.at(k), nullptr, &previous) != 0 ||
        previous.sa_handler == SIG_IGN) {
      continue;  // a signal ignored from the start stays ignored
    }
    struct sigaction action {};
    action.sa_handler = &remove_locks_and_reraise;
    action.sa_mask = mask;
    ::sigaction(kEndingSignals.at(k), &action, nullptr);
  }
}

int record(const std::string& folder, const std::string& path) {
  if (path.size() >= PATH_MAX) {
    return -1;
  }
  install_handlers();
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_held.used.at(i) == 0) {
      std::memcpy(g_held.paths.at(i).data(), path.c_str(), path.size() + 1);
      std::memcpy(g_held.folders.at(i).data(), folder.c_str(),
                  folder.size() + 1);
      g_held.fds.at(i) = -1;
      g_held.used.at(i) = 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) {
    g_held.used.at(static_cast<std::size_t>(slot)) = 0;
  }
}

std::int64_t monotonic_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

std::string read_small(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  std::array<char, kContentLimit> buf{};
  const ssize_t n = ::read(fd, buf.data(), buf.size());
  ::close(fd);
  return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n))
               : std::string();
}

// The start of a process in clock ticks since the boot, as /proc gives it
// (field 22 of its stat line), or "" when there is no such process.
std::string start_of(long pid) {
  const std::string stat = read_small("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) {
    return {};
  }
  // Fields from the state (field 3) on, after the name in parentheses.
  std::size_t at = close + 2;
  for (int field = 3; field < 22 && at < stat.size(); ++field) {
    at = stat.find(' ', at);
    if (at == std::string::npos) {
      return {};
    }
    ++at;
  }
  const std::size_t end = stat.find(' ', at);
  return end == std::string::npos ? std::string() : stat.substr(at, end - at);
}

// This machine as a holder names it: its boot and its process namespace,
// in which process numbers mean one process each.
std::string machine() {
  std::string boot = read_small("/proc/sys/kernel/random/boot_id");
  while (!boot.empty() && (boot.back() == '\n' || boot.back() == '\r')) {
    boot.pop_back();
  }
  std::array<char, 64> ns{};
  const ssize_t n = ::readlink("/proc/self/ns/pid", ns.data(), ns.size() - 1);
  std::string space = n > 0
                          ? std::string(ns.data(), static_cast<std::size_t>(n))
                          : std::string("-");
  for (char& c : space) {
    if (c == ' ') {
      c = '_';
    }
  }
  return "L " + (boot.empty() ? std::string("-") : boot) + ":" + space;
}

// The file in a lock folder that names its holder.
constexpr const char* kHolderFile = "/HOLDER";

// Runs a removal again for a while where a network file system refuses it
// because the file is open, also for the moment another machine's run
// reads it, or the folder not yet empty as that file goes.
template <class Removal>
void removed_in_time(Removal removal) {
  constexpr int kTries = 400;
  for (int i = 0; i < kTries; ++i) {
    if (removal() == 0 || (errno != EBUSY && errno != ENOTEMPTY)) {
      return;
    }
    timespec pause{0, 5'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

// The folder in a lock folder that marks it as being removed by a run.
constexpr const char* kBreakMark = "/BREAK";

// Removes a lock folder, its holder file and its break mark.
void remove_lock(const std::string& folder) {
  const std::string holder = folder + kHolderFile;
  const std::string mark = folder + kBreakMark;
  removed_in_time([&] { return ::unlink(holder.c_str()); });
  ::rmdir(mark.c_str());
  removed_in_time([&] { return ::rmdir(folder.c_str()); });
}

struct HeldLock {
  int turn = 0;
  std::string path;  // the lock folder
  int fd = -1;       // its holder file, or
  int dir_fd = -1;   // the directory locked where no lock folder could be made
  int slot = -1;

  // Gives the turn back: the lock folder removed, or the directory's lock.
  void give_back() const {
    if (dir_fd >= 0) {
      ::close(dir_fd);
      return;
    }
    if (fd >= 0) {
      ::close(fd);
    }
    remove_lock(path);
  }
};

}  // namespace

struct LinuxDirectoryLocks::State {
  std::string machine = host::machine();
  std::string holder;
  std::uint64_t renewals = 0;
  std::int64_t renewed_at = 0;
  int next_turn = 1;
  std::vector<HeldLock> held;

  void release(int turn) {
    release_turn(held, turn, [](const HeldLock& lock) { forget(lock.slot); });
  }
};

namespace {

// The lock folders of one turn in the host directories given.
class LinuxLockFiles final : public LockFiles {
 public:
  LinuxLockFiles(LinuxDirectoryLocks::State& state,
                 std::vector<std::string> dirs, std::string_view lock_name,
                 int turn)
      : state_(state), dirs_(std::move(dirs)), turn_(turn) {
    for (const std::string& dir : dirs_) {
      paths_.push_back(dir == "/" ? "/" + std::string(lock_name)
                                  : dir + "/" + std::string(lock_name));
    }
  }

  LinuxLockFiles(const LinuxLockFiles&) = delete;
  LinuxLockFiles& operator=(const LinuxLockFiles&) = delete;
  ~LinuxLockFiles() override {
    if (watch_ >= 0) {
      ::close(watch_);
    }
  }

  [[nodiscard]] std::size_t count() const override { return paths_.size(); }

  Made make(std::size_t i, std::string_view content) override {
    HeldLock lock{turn_, paths_[i]};
    const std::string holder = lock.path + kHolderFile;
    lock.slot = record(lock.path, holder);
    if (::mkdir(lock.path.c_str(), 0755) == 0) {
      lock.fd =
          ::open(holder.c_str(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (lock.fd >= 0) {
        if (lock.slot >= 0) {
          g_held.fds.at(static_cast<std::size_t>(lock.slot)) = lock.fd;
        }
        const ssize_t n = ::pwrite(lock.fd, content.data(), content.size(), 0);
        (void)n;  // a lock folder without its holder's name still holds
      }
      state_.held.push_back(std::move(lock));
      return Made::kMade;
    }
    const int err = errno;
    forget(lock.slot);
    lock.slot = -1;
    if (err != EACCES && err != EPERM && err != EROFS && err != ENOSPC &&
        err != EDQUOT && err != ENOENT && err != ENOTDIR) {
      return Made::kTaken;  // there (EEXIST), or not to be told: tried again
    }
    // No lock folder can be made here, by this run or by any other of its
    // kind: the runs of this machine still take turns on the directory.
    lock.dir_fd = ::open(dirs_[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.dir_fd < 0) {
      return Made::kNone;
    }
    if (::flock(lock.dir_fd, LOCK_EX | LOCK_NB) == 0) {
      state_.held.push_back(std::move(lock));
      return Made::kMade;
    }
    const int flock_err = errno;
    ::close(lock.dir_fd);
    return flock_err == EWOULDBLOCK ? Made::kTaken : Made::kNone;
  }

  std::optional<std::string> read(std::size_t i) override {
    const std::string holder = paths_[i] + kHolderFile;
    const int fd = ::open(holder.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (errno != ENOENT) {
        return std::string("?");  // there, but not to be read: judged by age
      }
      // A lock folder whose holder file is not there (yet, or any more).
      struct stat st {};
      if (::lstat(paths_[i].c_str(), &st) != 0) {
        return std::nullopt;
      }
      return std::string();
    }
    std::array<char, kContentLimit> buf{};
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    ::close(fd);
    return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n))
                 : std::string();
  }

  void remove(std::size_t i) override {
    for (auto it = state_.held.begin(); it != state_.held.end(); ++it) {
      if (it->turn == turn_ && it->path == paths_[i]) {
        forget(it->slot);
        it->give_back();
        state_.held.erase(it);
        return;
      }
    }
    remove_lock(paths_[i]);  // a stale one
  }

  bool begin_break(std::size_t i) override {
    return ::mkdir((paths_[i] + kBreakMark).c_str(), 0755) == 0;
  }

  void end_break(std::size_t i) override {
    ::rmdir((paths_[i] + kBreakMark).c_str());
  }

  bool holder_ended(std::string_view content) override {
    // "TURN L <boot>:<namespace> <pid> <start> <renewals>"
    const std::string prefix = "TURN " + state_.machine + " ";
    if (!content.starts_with(prefix)) {
      return false;
    }
    const std::string rest(content.substr(prefix.size()));
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || *end != ' ' || pid <= 0) {
      return false;
    }
    const std::string after(end + 1);
    const std::string recorded = after.substr(0, after.find(' '));
    if (pid == ::getpid()) {
      return false;
    }
    const std::string now = start_of(pid);
    return now.empty() || now != recorded;
  }

  std::int64_t now() override { return monotonic_ms(); }

  // The wait ends early when an entry of a lock's directory is removed, as
  // a lock folder is when its holder gives the turn back: a run of this
  // machine waiting behind another then goes on at once. A change made by
  // another machine is not seen this way, and the pause runs out instead.
  std::int64_t pause(std::int64_t milliseconds) override {
    const int fd = watch();
    if (fd < 0) {
      timespec pause{0, static_cast<long>(milliseconds) * 1'000'000L};
      while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
      }
      return milliseconds;
    }
    pollfd ready{fd, POLLIN, 0};
    int n = 0;
    do {
      n = ::poll(&ready, 1, static_cast<int>(milliseconds));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      return milliseconds;
    }
    std::array<char, 4096> events{};
    while (::read(fd, events.data(), events.size()) > 0) {
    }
    return 1;
  }

 private:
  // The watch on the lock folders' directories, made at the first pause;
  // -1 where none can be made.
  int watch() {
    if (!watch_tried_) {
      watch_tried_ = true;
      const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      bool watched = false;
      for (const std::string& dir : dirs_) {
        watched = fd >= 0 && ::inotify_add_watch(
                                 fd, dir.c_str(),
                                 IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR) >= 0;
        if (!watched) {
          break;
        }
      }
      if (watched) {
        watch_ = fd;
      } else if (fd >= 0) {
        ::close(fd);
      }
    }
    return watch_;
  }

  LinuxDirectoryLocks::State& state_;
  std::vector<std::string> dirs_;
  std::vector<std::string> paths_;
  int turn_;
  int watch_ = -1;
  bool watch_tried_ = false;
};

}  // namespace

LinuxDirectoryLocks::LinuxDirectoryLocks() : state_(std::make_shared<State>()) {
  state_->holder = state_->machine + " " + std::to_string(::getpid()) + " " +
                   start_of(::getpid());
}

LinuxDirectoryLocks::~LinuxDirectoryLocks() { release_all(); }

Result<std::unique_ptr<DirectoryLock>> LinuxDirectoryLocks::take(
    const std::vector<std::string>& dirs, std::string_view lock_name) {
  // Each directory once, by its identity: two names of one directory would
  // otherwise wait on each other's lock folder.
  std::vector<std::string> unique;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& dir : dirs) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      continue;
    }
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen.begin(), seen.end(), id) == seen.end()) {
      seen.push_back(id);
      unique.push_back(dir);
    }
  }
  State& state = *state_;
  const int turn = state.next_turn++;
  LinuxLockFiles files(state, unique, lock_name, turn);
  std::vector<bool> held;
  if (!take_lock_files(files, lock_content(state.holder, state.renewals),
                       held)) {
    return {nullptr, Fault::Code(kLockViolation)};
  }
  state.renewed_at = monotonic_ms();
  return {std::make_unique<TakenTurn<State>>(state_, turn), {}};
}

void LinuxDirectoryLocks::renew() {
  State& state = *state_;
  if (state.held.empty()) {
    return;
  }
  const std::int64_t now = monotonic_ms();
  if (now - state.renewed_at < kRenewMilliseconds) {
    return;
  }
  state.renewed_at = now;
  const std::string content = lock_content(state.holder, ++state.renewals);
  for (const HeldLock& lock : state.held) {
    if (lock.fd >= 0) {
      if (lock.slot >= 0) {
        g_held.fds.at(static_cast<std::size_t>(lock.slot)) = lock.fd;
      }
      const ssize_t n = ::pwrite(lock.fd, content.data(), content.size(), 0);
      (void)n;
    }
  }
}

bool LinuxDirectoryLocks::holding() const { return !state_->held.empty(); }

void LinuxDirectoryLocks::release_all() { state_->release(0); }

}  // namespace host
