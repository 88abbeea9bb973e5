// Starting a program on Linux with vfork and exec, so that nothing of this
// program is copied, with no handler of this program run in the child, and
// waiting for it with the turns renewed.
#include "host/linux/child_program.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "dos/dos_names.h"
#include "host/linux/ending_signals.h"
#include "host/linux/linux_faults.h"
#include "host/lock_wait.h"

extern char** environ;  // NOLINT: the process environment, as POSIX names it

namespace host {

namespace {

constexpr const char* kInterpreterName = "COMMAND.COM";
constexpr const char* kStandInInterpreter = "minicmd";

// Where a program to run is on the host.
Result<std::string> program_file(std::string_view path,
                                 const CurrentDirectory& cwd) {
  if (!path.empty() && path.front() == '/') {
    return {std::string(path), {}};
  }
  const auto t = locate(path, cwd);
  if (t.ok() && t.value.entry) {
    return {t.value.host_path(), {}};
  }
  // The interpreter in the root of C: that Linux does not have: our own
  // stand-in, installed beside the running program.
  const auto parts = dos_components(path, cwd);
  if (parts.ok() && parts.value.size() == 1 &&
      dos::upper_ascii(parts.value.front()) == kInterpreterName) {
    std::vector<char> self(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), PATH_MAX);
    if (n > 0) {
      const std::string exe(self.data(), static_cast<std::size_t>(n));
      return {exe.substr(0, exe.rfind('/') + 1) + kStandInInterpreter, {}};
    }
  }
  if (t.ok()) {
    return {{}, Fault::Code(kFileNotFound)};
  }
  if (t.fault.critical == Critical::kUnknownUnit) {
    return {{}, Fault::Code(kInvalidDrive)};
  }
  return {{}, t.fault};
}

// The signals this host ever catches are the ending ones (the terminal, the
// replacement file, the rewrite guard, the turns) and these, which the
// terminal alone catches. A started program must not run this program's
// handlers between its start and its exec; the exec itself sets caught
// signals back to the default.
constexpr std::array<int, 3> kTerminalSignals = {SIGTSTP, SIGCONT, SIGWINCH};

// Starts a program as a child that shares this process's memory until its
// exec (this process waits that long), so nothing is copied, and with this
// process's handles, environment and signal mask. SIGPIPE and SIGXFSZ,
// which the host ignores, are the default again in the child; every signal
// stays blocked until the child has set each caught one back to the default, so
// no handler of this program runs in it. The child's pid, or -1; error is the
// errno of a start or exec that failed (the child has then ended, with 127).
pid_t start_program(const char* path, char* const* argv, int& error) {
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  volatile int exec_errno = 0;
  const pid_t pid = ::vfork();
  if (pid == 0) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &fallback, nullptr);
    ::sigaction(SIGXFSZ, &fallback, nullptr);
    const auto reset_caught = [&fallback](int number) {
      struct sigaction now {};
      if (::sigaction(number, nullptr, &now) == 0 &&
          ((now.sa_flags & SA_SIGINFO) != 0 ||
           (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN))) {
        ::sigaction(number, &fallback, nullptr);
      }
    };
    for (const int number : kEndingSignals) {
      reset_caught(number);
    }
    for (const int number : kTerminalSignals) {
      reset_caught(number);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::execve(path, argv, environ);
    exec_errno = errno;
    ::_exit(127);
  }
  error = pid < 0 ? errno : exec_errno;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return pid;
}

// Waits for a started program to end.
void wait_for(pid_t pid, LinuxDirectoryLocks& turns) {
  int status = 0;
  // While a turn is held its lock folders are renewed during the wait.
  const int child = turns.holding()
                        ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))
                        : -1;
  if (child >= 0) {
    pollfd ended{child, POLLIN, 0};
    while (::poll(&ended, 1, static_cast<int>(kRenewMilliseconds)) <= 0) {
      turns.renew();
    }
    ::close(child);
  }
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Fault start_and_wait(std::string_view path, std::string_view tail,
                     const CurrentDirectory& cwd, LinuxDirectoryLocks& turns) {
  const auto program = program_file(path, cwd);
  if (!program.ok()) {
    return program.fault;
  }
  std::vector<std::string> args{program.value};
  // The command tail is one argument, ending at a carriage return as on
  // DOS; an empty tail is no argument at all.
  tail = tail.substr(0, tail.find('\r'));
  if (!tail.empty()) {
    args.emplace_back(tail);
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  int exec_error = 0;
  const pid_t pid =
      start_program(program.value.c_str(), argv.data(), exec_error);
  if (pid < 0) {
    return fault_from_errno(exec_error);
  }
  wait_for(pid, turns);
  if (exec_error != 0) {
    return fault_from_errno(exec_error);
  }
  return {};
}

}  // namespace host
