// Lock files on Linux: made with O_EXCL (atomic at the server on SMB and
// NFS as on a local disk), holding who made them (this boot of this
// machine, the process and when it started, so that a run on the same
// machine can tell at once that the holder has ended), rewritten every
// second while held. Where no lock file can be made, a lock on the
// directory itself still keeps the runs of this machine apart.
#include "host/linux_turns.h"

#include <fcntl.h>
#include <sys/file.h>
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

#include "host/turn_wait.h"

namespace host {

namespace {

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP,
                                               SIGQUIT};
constexpr std::size_t kSlots = 8;
constexpr std::size_t kContentLimit = 256;

// The lock files that the signal handlers remove, and the actions they hand
// the signal on to. Filled in before a lock file is made; the handlers only
// read it.
struct HeldPaths {
  std::array<std::array<char, PATH_MAX>, kSlots> paths{};
  std::array<volatile std::sig_atomic_t, kSlots> used{};
  std::array<struct sigaction, kEndingSignals.size()> previous{};
  bool installed = false;
};
HeldPaths g_held;  // NOLINT: reached from signal handlers

extern "C" void remove_locks_and_reraise(int signal_number) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_held.used.at(i) != 0) {
      ::unlink(g_held.paths.at(i).data());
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
  sigset_t mask;
  sigemptyset(&mask);
  for (const int s : kEndingSignals) {
    sigaddset(&mask, s);
  }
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

int record(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    return -1;
  }
  install_handlers();
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_held.used.at(i) == 0) {
      std::memcpy(g_held.paths.at(i).data(), path.c_str(), path.size() + 1);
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

struct HeldLock {
  int turn = 0;
  std::string path;
  int fd = -1;      // the lock file, or
  int dir_fd = -1;  // the directory locked where no lock file could be made
  int slot = -1;
};

}  // namespace

struct LinuxTurns::State {
  std::string machine = host::machine();
  std::string holder;
  std::uint64_t renewals = 0;
  std::int64_t renewed_at = 0;
  int next_turn = 1;
  std::vector<HeldLock> held;

  void release(int turn) {
    for (auto it = held.begin(); it != held.end();) {
      if (turn != 0 && it->turn != turn) {
        ++it;
        continue;
      }
      if (it->fd >= 0) {
        ::unlink(it->path.c_str());
        ::close(it->fd);
      }
      if (it->dir_fd >= 0) {
        ::close(it->dir_fd);
      }
      forget(it->slot);
      it = held.erase(it);
    }
  }
};

namespace {

class LinuxTurn final : public Turn {
 public:
  LinuxTurn(std::shared_ptr<LinuxTurns::State> state, int turn)
      : state_(std::move(state)), turn_(turn) {}
  LinuxTurn(const LinuxTurn&) = delete;
  LinuxTurn& operator=(const LinuxTurn&) = delete;
  ~LinuxTurn() override { state_->release(turn_); }

 private:
  std::shared_ptr<LinuxTurns::State> state_;
  int turn_;
};

// The lock files of one turn in the host directories given.
class LinuxLockFiles final : public LockFiles {
 public:
  LinuxLockFiles(LinuxTurns::State& state, std::vector<std::string> dirs,
                 std::string_view lock_name, int turn)
      : state_(state), dirs_(std::move(dirs)), turn_(turn) {
    for (const std::string& dir : dirs_) {
      paths_.push_back(dir == "/" ? "/" + std::string(lock_name)
                                  : dir + "/" + std::string(lock_name));
    }
  }

  [[nodiscard]] std::size_t count() const override { return paths_.size(); }

  Made make(std::size_t i, std::string_view content) override {
    HeldLock lock{turn_, paths_[i]};
    lock.slot = record(lock.path);
    lock.fd =
        ::open(lock.path.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock.fd >= 0) {
      const ssize_t n = ::pwrite(lock.fd, content.data(), content.size(), 0);
      (void)n;  // an empty lock file still holds the turn
      state_.held.push_back(std::move(lock));
      return Made::kMade;
    }
    const int err = errno;
    forget(lock.slot);
    if (err == EEXIST) {
      return Made::kTaken;
    }
    // No lock file can be made here, by this run or by any other of its
    // kind: the runs of this machine still take turns on the directory.
    lock.slot = -1;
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
    const int fd = ::open(paths_[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (errno == ENOENT) {
        return std::nullopt;
      }
      return std::string("?");  // there, but not to be read: judged by age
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
        if (it->fd >= 0) {
          ::unlink(it->path.c_str());
          ::close(it->fd);
        }
        if (it->dir_fd >= 0) {
          ::close(it->dir_fd);
        }
        forget(it->slot);
        state_.held.erase(it);
        return;
      }
    }
    ::unlink(paths_[i].c_str());  // a stale one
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

  void pause(std::int64_t milliseconds) override {
    timespec pause{0, static_cast<long>(milliseconds) * 1'000'000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }

 private:
  LinuxTurns::State& state_;
  std::vector<std::string> dirs_;
  std::vector<std::string> paths_;
  int turn_;
};

}  // namespace

LinuxTurns::LinuxTurns() : state_(std::make_shared<State>()) {
  state_->holder = state_->machine + " " + std::to_string(::getpid()) + " " +
                   start_of(::getpid());
}

LinuxTurns::~LinuxTurns() { release_all(); }

Result<std::unique_ptr<Turn>> LinuxTurns::take(
    const std::vector<std::string>& dirs, std::string_view lock_name) {
  // Each directory once, by its identity: two names of one directory would
  // otherwise wait on each other's lock file.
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
  return {std::make_unique<LinuxTurn>(state_, turn), {}};
}

void LinuxTurns::renew() {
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
      const ssize_t n = ::pwrite(lock.fd, content.data(), content.size(), 0);
      (void)n;
    }
  }
}

bool LinuxTurns::holding() const { return !state_->held.empty(); }

void LinuxTurns::release_all() { state_->release(0); }

}  // namespace host
