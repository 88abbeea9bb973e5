// The real host over Linux: DOS full names looked up in the host directories
// under their 8.3 forms, file handles as descriptors, the command interpreter
// started with vfork and exec, the screen on the terminal or nowhere.
#include "host/linux/linux_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/cp437.h"
#include "dos/dos_names.h"
#include "host/linux/dos_paths.h"
#include "host/linux/errno_faults.h"
#include "host/linux/file_cut.h"
#include "host/linux/keyboard.h"
#include "host/linux/linux_turns.h"
#include "host/linux/posix_write.h"
#include "host/linux/replacement_file.h"
#include "host/linux/rewrite_guard.h"
#include "host/linux/terminal.h"
#include "host/linux/terminal_codes.h"
#include "host/linux/terminal_signals.h"
#include "host/null_parts.h"
#include "host/real_host.h"
#include "host/turn_wait.h"

extern char** environ;  // NOLINT: the process environment, as POSIX names it

namespace host {

namespace {

constexpr std::size_t kOutputBufferSize = std::size_t{64} * 1024;
constexpr long kPauseNanoseconds = 100'000'000;  // 100 ms
constexpr const char* kCwdFileVariable = "DAYDIR_CWD_FILE";
constexpr const char* kInterpreterName = "COMMAND.COM";
constexpr const char* kStandInInterpreter = "minicmd";

// A file descriptor that closes itself.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { (void)close(); }

  [[nodiscard]] int get() const { return fd_; }
  // Closes now; the errno of a failed close, else 0.
  int close() {
    if (fd_ < 0) {
      return 0;
    }
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// DOS's read-only attribute: the file is not writable by this user. A file
// without any write permission counts as read-only for the superuser too.
bool read_only(const struct stat& st, const std::string& path) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return true;
  }
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
         errno == EACCES;
}

// Entries that are not opened as files, refused as access denied: a
// directory; a pipe or socket, whose open and reads wait for another
// program; a block device. A character device may be written, as DOS
// writes to its devices, but not read: one such as the zero device never
// comes to an end.
bool not_a_file(const struct stat& st, OpenMode mode) {
  if (S_ISREG(st.st_mode)) {
    return false;
  }
  return !S_ISCHR(st.st_mode) || mode != OpenMode::kWrite;
}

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

// The signals this host ever catches (terminal_signals, replacement_file,
// rewrite_guard).
// A started program must not run this program's handlers between its start
// and its exec; the exec itself sets caught signals back to the default.
constexpr std::array<int, 7> kCaughtSignals = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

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
    for (const int number : kCaughtSignals) {
      struct sigaction now {};
      if (::sigaction(number, nullptr, &now) == 0 &&
          ((now.sa_flags & SA_SIGINFO) != 0 ||
           (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN))) {
        ::sigaction(number, &fallback, nullptr);
      }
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

class LinuxHost final : public Host {
 public:
  LinuxHost(int argc, char** argv);
  ~LinuxHost() override {
    settle_cut();
    flush_output();
    turns_.release_all();
  }
  LinuxHost(const LinuxHost&) = delete;
  LinuxHost& operator=(const LinuxHost&) = delete;

  std::string command_tail() override { return tail_; }

  Result<Handle> open_file(std::string_view path, OpenMode mode) override;
  Result<Handle> create_file(std::string_view path) override;
  Result<Handle> open_or_create_file(std::string_view path) override;
  Result<std::size_t> read(Handle h, std::span<std::uint8_t> buf) override;
  Result<std::size_t> write(Handle h,
                            std::span<const std::uint8_t> buf) override;
  Result<std::int64_t> seek(Handle h, std::int64_t offset,
                            Whence whence) override;
  Fault append_writes(Handle h) override;
  Fault truncate(Handle h) override;
  Fault close(Handle h) override;
  bool is_device(Handle h) override;
  Fault delete_file(std::string_view path) override;
  Result<std::vector<std::string>> find_files(
      std::string_view pattern) override;
  Result<Attributes> attributes(std::string_view path) override;
  bool same_file(std::string_view a, std::string_view b) override;
  Result<Handle> create_replacement(std::string_view path) override;
  Fault copy_rest(Handle from, Handle to) override;
  Fault commit_replacement(Handle h) override;
  bool begin_rewrite(Handle copy, Handle target,
                     std::string_view mark) override;
  void end_rewrite() override { rewrite_guard::finish_rewrite(); }

  char current_drive() override { return 'C'; }
  Result<std::string> current_directory(char drive) override;
  Fault make_directory(std::string_view name) override;
  Fault remove_directory(std::string_view name) override;
  Fault change_directory(std::string_view name) override;

  Result<std::unique_ptr<Turn>> take_turn(
      std::string_view lock_name, std::span<const std::string> beside) override;

  DateTime now() override;
  std::vector<std::string> environment() override;
  Fault run_program(std::string_view path, std::string_view tail) override;
  // The interpreter (ours, or a DOS one) splits its command at blanks and
  // redirections only, which a checked file name never holds.
  std::optional<std::string> command_line_name(std::string_view name) override {
    return std::string(name);
  }
  // The interpreter reads through this host's own opens, which never read
  // a device but NUL; no program here holds a file against reading.
  Fault copy_source_fault(std::string_view /*path*/) override { return {}; }
  Fault make_ordinary(std::string_view path) override;

  Screen& screen() override {
    return stdout_console_ ? static_cast<Screen&>(terminal()) : null_screen_;
  }
  bool stdout_is_console() override { return stdout_console_; }
  void write_stdout(std::string_view bytes) override;
  bool flush_stdout() override;
  bool stdin_is_console() override { return stdin_console_; }
  std::optional<std::string> poll_key() override;
  std::optional<std::uint8_t> read_stdin_byte() override;
  void discard_keys() override;
  void pause_briefly() override;
  void finish() override;
  [[noreturn]] void end_now(std::string_view last_words) override;

 private:
  // The descriptor behind a handle, or nothing.
  [[nodiscard]] int fd_of(Handle h) const;
  // True when an ordinary file is open on a handle already, perhaps under
  // another name (a link): writing it would change what is being read.
  [[nodiscard]] bool held_open(const struct stat& st) const;
  // Takes a freshly opened descriptor as a handle; what it is open on is
  // looked at once, here.
  Result<Handle> adopt(int fd);
  const CurrentDirectory& cwd();
  // Opens what a DOS name was found to be.
  Result<Handle> open_target(const Target& t, OpenMode mode);
  // Opens a file for writing only.
  Result<Handle> open_for_writing(const std::string& host_path);
  void flush_output();
  // Waits for a started program to end.
  void wait_for(pid_t pid);
  // The terminal, set up when first needed (only when standard output is
  // one), so that a host that never draws leaves the terminal alone.
  Terminal& terminal();
  // The keyboard of the terminal drawn on or read from, set up when first
  // needed: standard input when it is a terminal, else the controlling
  // terminal when that is the one drawn on (for the cursor question only).
  // Nothing when there is none.
  Keyboard* keyboard();
  // The keyboard when it reads the terminal drawn on, through which the
  // terminal answers where its cursor is; nothing when keys come from
  // another terminal, whose answer would land in the input of the one
  // drawn on, for the program or shell reading there.
  Keyboard* answering_keyboard();

  // An open handle: its descriptor, and what it is open on as the open
  // found it (a character device; the file's device and inode numbers).
  struct OpenFile {
    Descriptor fd;
    bool device = false;
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    // A cut of the file that failed when it was carried out for another
    // call, given at the handle's next write or close.
    Fault cut_failure{};
    // Opened for writing only, whatever the descriptor allows: not read.
    bool write_only = false;
  };

  // A file cut short of its end (a write of zero bytes) with the old bytes
  // still there, until the next call. When that call is a write on the
  // handle that reaches the old end, the write lands on the old bytes in
  // place and nothing is left to cut: a short text rewritten in one write
  // frees no block of the file, and freeing the blocks of a file that has
  // reached the disk and taking new ones costs the file system many times
  // what writing over them does. Any other call that could see the
  // difference (a shorter write, another call on a handle of that file,
  // its close, an open or deletion of that file, a program started, the
  // end) has the file cut first. So the file holds, between two calls,
  // what it would if cut at once, and it is never cut part of the way
  // through a rewrite: a cut inside a block of the page cache clears the
  // rest of that block, which a reader of the file at that moment could
  // see as zero bytes amid the text.
  struct PendingCut {
    Handle handle = -1;
    off_t at = 0;        // the position of the cut
    off_t old_size = 0;  // where the file ended when the cut was asked
  };
  // Carries out the pending cut, if any. Its fault is given back when the
  // cut is of the handle of the calling call, else kept for that handle's
  // next write or close.
  Fault settle_cut(Handle caller = -1);
  // True when a cut is pending on the file a handle is open on.
  [[nodiscard]] bool cut_pending_on(Handle h) const;
  // Carries out a pending cut of the file that stat describes (a file about
  // to be opened or deleted).
  void settle_cut_of(const std::optional<struct stat>& st);

  std::string tail_;
  // The current directory, asked of the system when a name is first looked
  // up, when the program asks for it and after each change of it: every
  // lookup of a name starts from it without asking again. Only this host
  // changes the process's current directory.
  std::optional<CurrentDirectory> cwd_;
  std::map<Handle, OpenFile> files_;
  std::optional<PendingCut> cut_;
  LinuxTurns turns_;
  // The handles of files that are to replace a name when complete.
  std::map<Handle, ReplacementFile> replacements_;
  std::string output_;
  // True once standard output did not take all that was written to it.
  bool stdout_lost_ = false;
  bool stdout_console_ = false;
  // Standard output is a terminal that is not drawn on (TERM dumb or not
  // set, a program in the background): the stream form with every byte
  // that is not shown as it stands written as its glyph, in UTF-8 when
  // `stdout_utf8_`.
  bool stdout_plain_terminal_ = false;
  bool stdout_utf8_ = false;
  bool stdin_console_ = false;
  std::unique_ptr<Keyboard> keyboard_;
  bool keyboard_looked_for_ = false;
  bool keyboard_reads_screen_ = false;  // it reads the terminal drawn on
  std::unique_ptr<Terminal> terminal_;
  NullScreen null_screen_;
  // DAYDIR_CWD_FILE as the program started, and the directory it started
  // in (only opened when the variable is set): a relative name is a file
  // there, wherever the program has changed to since.
  std::string cwd_file_;
  Descriptor start_directory_{-1};
};

// Whether a standard handle is a terminal. One that was closed when the
// program started becomes the null device (the lowest free number is the
// one closed), so that no file the program opens takes its number. The
// question whether it is a terminal tells a closed handle too.
bool standard_handle_is_terminal(int fd) {
  if (::isatty(fd) == 1) {
    return true;
  }
  if (errno == EBADF) {
    (void)::open("/dev/null", O_RDWR);
  }
  return false;
}

// The terminal device a descriptor is open on, also through /dev/tty
// (whose own node names no terminal); nothing when it is none.
std::optional<unsigned> terminal_device(int fd) {
  unsigned device = 0;
  if (::ioctl(fd, TIOCGDEV, &device) == 0) {
    return device;
  }
  return std::nullopt;
}

// True when both descriptors are open on the same terminal.
bool same_terminal(int a, int b) {
  const auto first = terminal_device(a);
  return first && first == terminal_device(b);
}

// Standard input and output are asked in the order of their numbers, so
// that each closed one takes its own number back; standard error is only
// checked to be open.
struct StandardHandles {
  bool stdin_console = standard_handle_is_terminal(STDIN_FILENO);
  bool stdout_console = standard_handle_is_terminal(STDOUT_FILENO);
  StandardHandles() {
    if (::fcntl(STDERR_FILENO, F_GETFD) == -1 && errno == EBADF) {
      (void)::open("/dev/null", O_RDWR);
    }
  }
};

LinuxHost::LinuxHost(int argc, char** argv)
    : tail_(tail_of_arguments(argc, argv)) {
  const StandardHandles standard;
  // The screen is drawn on standard output when it is a terminal that this
  // process may use: in the terminal's foreground (a program started in the
  // background writes as any background program does), and of a TERM that
  // is drawn on. Otherwise the output is the stream form.
  stdout_console_ = standard.stdout_console &&
                    codes::term_draws(std::getenv("TERM")) &&
                    terminal_signals::in_foreground(STDOUT_FILENO);
  // The stream form on a terminal still shows a file's bytes rather than
  // let them act on the terminal (clear it, set its title or clipboard).
  stdout_plain_terminal_ = standard.stdout_console && !stdout_console_;
  stdout_utf8_ = dos::cp437::locale_is_utf8(
      std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  stdin_console_ = standard.stdin_console;
  if (const char* name = std::getenv(kCwdFileVariable);
      name != nullptr && *name != '\0') {
    cwd_file_ = name;
    start_directory_ =
        Descriptor(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  // A reader that went away must not end the program with a signal: the
  // exit status is always 0. Started programs get the default back.
  std::signal(SIGPIPE, SIG_IGN);
  // A file size limit is a full disk: the write that passes it comes back
  // short (61), rather than the signal ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  output_.reserve(kOutputBufferSize);
}

const CurrentDirectory& LinuxHost::cwd() {
  if (!cwd_) {
    cwd_ = read_current_directory();
  }
  return *cwd_;
}

int LinuxHost::fd_of(Handle h) const {
  const auto it = files_.find(h);
  return it == files_.end() ? -1 : it->second.fd.get();
}

bool LinuxHost::held_open(const struct stat& st) const {
  if (!S_ISREG(st.st_mode)) {
    return false;
  }
  return std::any_of(files_.begin(), files_.end(), [&st](const auto& entry) {
    const OpenFile& open = entry.second;
    return open.regular && open.dev == st.st_dev && open.ino == st.st_ino;
  });
}

Result<Handle> LinuxHost::adopt(int fd) {
  if (fd < 0) {
    return {-1, fault_from_errno(errno)};
  }
  OpenFile file{Descriptor(fd)};
  // Its size as the file server has it now: a file another machine has
  // just rewritten is read to its new end.
  struct statx fresh {};
  (void)::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE,
                &fresh);
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    file.device = S_ISCHR(st.st_mode);
    file.regular = S_ISREG(st.st_mode);
    file.dev = st.st_dev;
    file.ino = st.st_ino;
  }
  files_.insert_or_assign(fd, std::move(file));
  return {fd, {}};
}

Result<Handle> LinuxHost::open_file(std::string_view path, OpenMode mode) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  settle_cut_of(t.value.st);
  return open_target(t.value, mode);
}

Result<Handle> LinuxHost::open_target(const Target& t, OpenMode mode) {
  int flags = O_RDONLY;
  if (mode == OpenMode::kWrite) {
    flags = O_WRONLY;
  } else if (mode == OpenMode::kReadWrite) {
    flags = O_RDWR;
  }
  if (dos::is_null_device(t.component)) {
    return adopt(::open("/dev/null", flags | O_CLOEXEC));
  }
  if (!t.entry) {
    return {-1, Fault::Code(kFileNotFound)};
  }
  const std::string host_path = t.host_path();
  // A link that leads nowhere is asked again, for the reason.
  const auto st = t.st ? t.st : stat_of(host_path);
  if (!st) {
    return {-1, fault_from_errno(errno)};
  }
  if (not_a_file(*st, mode) ||
      (mode != OpenMode::kRead &&
       (read_only(*st, host_path) || held_open(*st)))) {
    return {-1, Fault::Code(kAccessDenied)};
  }
  if (mode == OpenMode::kWrite && S_ISREG(st->st_mode)) {
    return open_for_writing(host_path);
  }
  return adopt(::open(host_path.c_str(), flags | O_CLOEXEC));
}

Result<Handle> LinuxHost::open_for_writing(const std::string& host_path) {
  // Read-write where the file may be read: through some network shares a
  // handle open for writing only has each cut of the file fail (slowly,
  // though the file is cut), where one open read-write has it succeed.
  // The handle still refuses to be read, as one open for writing only.
  int fd = ::open(host_path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    fd = ::open(host_path.c_str(), O_WRONLY | O_CLOEXEC);
  }
  const auto opened = adopt(fd);
  if (opened.ok()) {
    files_.at(opened.value).write_only = true;
  }
  return opened;
}

Result<Handle> LinuxHost::create_file(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  settle_cut_of(t.value.st);
  if (dos::is_null_device(t.value.component)) {
    return adopt(::open("/dev/null", O_RDWR | O_CLOEXEC));
  }
  std::string host_path;
  if (t.value.entry) {
    host_path = t.value.host_path();
    const auto& st = t.value.st;
    if (st && (not_a_file(*st, OpenMode::kWrite) || read_only(*st, host_path) ||
               held_open(*st))) {
      return {-1, Fault::Code(kAccessDenied)};
    }
  } else {
    // A new file gets the name as DOS holds it: upper case, 8.3.
    const auto name = dos::dos_name_of(t.value.component);
    if (!name) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    host_path = join_host(t.value.dir, *name);
  }
  const int fd =
      ::open(host_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return {-1, fault_from_errno(errno, Missing::kPath)};
  }
  return adopt(fd);
}

Result<Handle> LinuxHost::open_or_create_file(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  settle_cut_of(t.value.st);
  if (t.value.entry && t.value.st) {
    return open_target(t.value, OpenMode::kReadWrite);
  }
  if (dos::is_null_device(t.value.component)) {
    return adopt(::open("/dev/null", O_RDWR | O_CLOEXEC));
  }
  // Missing (or a link to nothing yet): made without emptying, so that a
  // file another program makes at the same moment keeps its bytes.
  std::string host_path;
  if (t.value.entry) {
    host_path = t.value.host_path();
  } else {
    const auto name = dos::dos_name_of(t.value.component);
    if (!name) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    host_path = join_host(t.value.dir, *name);
  }
  const int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return {-1, fault_from_errno(errno, Missing::kPath)};
  }
  return adopt(fd);
}

Result<std::size_t> LinuxHost::read(Handle h, std::span<std::uint8_t> buf) {
  turns_.renew();
  if (cut_pending_on(h)) {
    if (const Fault cut = settle_cut(h); !cut.ok()) {
      return {0, cut};
    }
  }
  const int fd = fd_of(h);
  if (fd < 0) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  if (files_.at(h).write_only) {
    return {0, fault_from_errno(EACCES, Missing::kFile, is_device(h))};
  }
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n >= 0) {
      return {static_cast<std::size_t>(n), {}};
    }
    if (errno != EINTR) {
      // A descriptor opened for writing only is DOS's access denied.
      const int err = errno == EBADF ? EACCES : errno;
      return {0, fault_from_errno(err, Missing::kFile, is_device(h))};
    }
  }
}

Result<std::size_t> LinuxHost::write(Handle h,
                                     std::span<const std::uint8_t> buf) {
  turns_.renew();
  const auto it = files_.find(h);
  if (it == files_.end()) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  if (!it->second.cut_failure.ok()) {
    return {0, std::exchange(it->second.cut_failure, Fault{})};
  }
  // A write that reaches the old end lands on the old bytes in place (and
  // if it stops short, the file is cut where it stopped); any other write
  // has the file cut first.
  bool in_place = false;
  if (cut_ && cut_->handle == h &&
      cut_->at + static_cast<off_t>(buf.size()) >= cut_->old_size) {
    in_place = true;
    cut_->old_size = cut_->at + static_cast<off_t>(buf.size());
  } else if (cut_pending_on(h)) {
    if (const Fault cut = settle_cut(h); !cut.ok()) {
      return {0, cut};
    }
  }
  const int fd = it->second.fd.get();
  std::size_t done = 0;
  Fault failed{};
  while (done < buf.size()) {
    const ssize_t n = ::write(fd, buf.data() + done, buf.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
      break;  // no more room: a short write, DOS's disk full
    }
    const int err = errno == EBADF ? EACCES : errno;
    failed = fault_from_errno(err, Missing::kFile, is_device(h));
    break;
  }
  if (in_place) {
    if (const Fault cut = settle_cut(h); !cut.ok() && failed.ok()) {
      failed = cut;
    }
  }
  return {done, failed};
}

Result<std::int64_t> LinuxHost::seek(Handle h, std::int64_t offset,
                                     Whence whence) {
  if (cut_pending_on(h)) {
    if (const Fault cut = settle_cut(h); !cut.ok()) {
      return {0, cut};
    }
  }
  const int fd = fd_of(h);
  if (fd < 0) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  int how = SEEK_SET;
  if (whence == Whence::kCurrent) {
    how = SEEK_CUR;
  } else if (whence == Whence::kEnd) {
    how = SEEK_END;
    // The end as the file server has it now, not as this machine last saw
    // it: another machine may have lengthened the file since (a network
    // file system keeps sizes for a while).
    struct statx fresh {};
    (void)::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE,
                  &fresh);
  }
  const off_t pos = ::lseek(fd, static_cast<off_t>(offset), how);
  if (pos < 0) {
    if (errno == EINVAL) {
      return {0, Fault::Code(kSeekError)};
    }
    return {0, fault_from_errno(errno, Missing::kFile, is_device(h))};
  }
  return {static_cast<std::int64_t>(pos), {}};
}

Fault LinuxHost::append_writes(Handle h) {
  if (cut_pending_on(h)) {
    if (const Fault cut = settle_cut(h); !cut.ok()) {
      return cut;
    }
  }
  const int fd = fd_of(h);
  if (fd < 0) {
    return Fault::Code(kInvalidHandle);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0) {
    return fault_from_errno(errno, Missing::kFile, is_device(h));
  }
  return {};
}

Fault LinuxHost::truncate(Handle h) {
  if (cut_pending_on(h)) {
    if (const Fault cut = settle_cut(h); !cut.ok()) {
      return cut;
    }
  }
  const int fd = fd_of(h);
  if (fd < 0) {
    return Fault::Code(kInvalidHandle);
  }
  if (is_device(h)) {
    return {};
  }
  const off_t pos = ::lseek(fd, 0, SEEK_CUR);
  // A file open for writing (not for appending, where writes would land
  // after the old bytes) that reaches past the position has its cut put
  // off; anything else is cut, or lengthened, at once.
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat st {};
  if (pos >= 0 && flags >= 0 && (flags & O_ACCMODE) != O_RDONLY &&
      (flags & O_APPEND) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size > pos) {
    cut_ = PendingCut{h, pos, st.st_size};
    return {};
  }
  const int failed = pos < 0 ? errno : cut_file(fd, pos);
  if (failed != 0) {
    const int err = failed == EINVAL || failed == EBADF ? EACCES : failed;
    return fault_from_errno(err);
  }
  return {};
}

Fault LinuxHost::close(Handle h) {
  const Fault settled = cut_pending_on(h) ? settle_cut(h) : Fault{};
  const auto it = files_.find(h);
  if (it == files_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  const bool device = it->second.device;
  const Fault cut = settled.ok() ? it->second.cut_failure : settled;
  const int err = it->second.fd.close();
  files_.erase(it);
  replacements_.erase(h);  // a replacement not named is thrown away
  if (!cut.ok()) {
    return cut;
  }
  return fault_from_errno(err, Missing::kFile, device);
}

bool LinuxHost::cut_pending_on(Handle h) const {
  if (!cut_) {
    return false;
  }
  if (h == cut_->handle) {
    return true;
  }
  const auto it = files_.find(h);
  const auto cut = files_.find(cut_->handle);
  return it != files_.end() && cut != files_.end() && it->second.regular &&
         it->second.dev == cut->second.dev && it->second.ino == cut->second.ino;
}

void LinuxHost::settle_cut_of(const std::optional<struct stat>& st) {
  if (!cut_ || !st) {
    return;
  }
  const auto cut = files_.find(cut_->handle);
  if (cut != files_.end() && cut->second.dev == st->st_dev &&
      cut->second.ino == st->st_ino) {
    settle_cut();
  }
}

Fault LinuxHost::settle_cut(Handle caller) {
  if (!cut_) {
    return {};
  }
  const PendingCut cut = *cut_;
  cut_.reset();
  const auto it = files_.find(cut.handle);
  if (it == files_.end()) {
    return {};
  }
  const int fd = it->second.fd.get();
  // The writes since the cut went on from its position, so the file ends
  // where they stopped; past the old end there is nothing left to cut.
  const off_t pos = ::lseek(fd, 0, SEEK_CUR);
  if (pos >= 0 && pos >= cut.old_size) {
    return {};
  }
  const int failed = pos < 0 ? errno : cut_file(fd, pos);
  if (failed != 0) {
    const int err = failed == EINVAL || failed == EBADF ? EACCES : failed;
    if (cut.handle == caller) {
      return fault_from_errno(err);
    }
    it->second.cut_failure = fault_from_errno(err);
  }
  return {};
}

bool LinuxHost::is_device(Handle h) {
  const auto it = files_.find(h);
  return it != files_.end() && it->second.device;
}

Fault LinuxHost::delete_file(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return t.fault;
  }
  settle_cut_of(t.value.st);
  if (dos::is_null_device(t.value.component)) {
    return Fault::Code(kAccessDenied);
  }
  if (!t.value.entry) {
    return Fault::Code(kFileNotFound);
  }
  const std::string host_path = t.value.host_path();
  // Only ordinary files are deleted (and links, also ones to nothing):
  // never a directory, a device, a pipe or a socket.
  const auto& st = t.value.st;
  if (st && (!S_ISREG(st->st_mode) || read_only(*st, host_path))) {
    return Fault::Code(kAccessDenied);
  }
  if (::unlink(host_path.c_str()) != 0) {
    return fault_from_errno(errno);
  }
  return {};
}

Result<std::vector<std::string>> LinuxHost::find_files(
    std::string_view pattern) {
  const auto parts = dos_components(pattern, cwd());
  if (!parts.ok()) {
    return {{}, parts.fault};
  }
  if (parts.value.empty()) {
    return {};
  }
  const std::size_t count = parts.value.size() - 1;
  const auto dir = host_directory(parts.value, count, cwd());
  if (!dir.ok()) {
    return {{}, dir.fault};
  }
  const auto names = directory_names(dir.value);
  if (!names.ok()) {
    return {{}, names.fault};
  }
  // Two host entries with one 8.3 name both appear; deleting the name twice
  // removes the one the lookup prefers first, then the other.
  const std::string prefix =
      "C:\\" + join_dos(parts.value, count) + (count > 0 ? "\\" : "");
  const std::string& wanted = parts.value.back();
  std::vector<std::string> out;
  for (const std::string& name : names.value) {
    const auto dos = dos::dos_name_of(name);
    if (!dos || !dos::wildcard_match(wanted, *dos)) {
      continue;
    }
    const auto st = stat_of(join_host(dir.value, name));
    if (st && S_ISREG(st->st_mode)) {
      out.push_back(prefix + *dos);
    }
  }
  std::sort(out.begin(), out.end());
  return {out, {}};
}

Result<Attributes> LinuxHost::attributes(std::string_view path) {
  const auto parts = dos_components(path, cwd());
  if (parts.ok() && parts.value.empty()) {
    return {Attributes{true, false}, {}};  // the root
  }
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {{}, t.fault};
  }
  if (dos::is_null_device(t.value.component)) {
    return {};
  }
  // The lookup's own stat of the entry (following links; nothing for a
  // link that leads nowhere).
  const std::string host_path = t.value.host_path();
  const auto& st = t.value.st;
  if (!t.value.entry || !st) {
    return {{}, Fault::Code(kFileNotFound)};
  }
  return {Attributes{S_ISDIR(st->st_mode),
                     !S_ISDIR(st->st_mode) && read_only(*st, host_path),
                     st->st_uid != ::geteuid(),
                     !S_ISDIR(st->st_mode) && !S_ISREG(st->st_mode)},
          {}};
}

Fault LinuxHost::make_ordinary(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return t.fault;
  }
  if (dos::is_null_device(t.value.component)) {
    return {};
  }
  const auto& st = t.value.st;
  if (!t.value.entry || !st || S_ISDIR(st->st_mode)) {
    return Fault::Code(kFileNotFound);
  }
  // Read-only is the only attribute a file has here: its owner may write
  // it again. A symbolic link is left as it is, and so is what it points
  // to.
  if ((st->st_mode & S_IWUSR) != 0) {
    return {};
  }
  const std::string host_path = t.value.host_path();
  struct stat own {};
  if (::lstat(host_path.c_str(), &own) != 0) {
    return fault_from_errno(errno);
  }
  if (S_ISREG(own.st_mode) &&
      ::chmod(host_path.c_str(), (own.st_mode & 07777) | S_IWUSR) != 0) {
    return fault_from_errno(errno);
  }
  return {};
}

bool LinuxHost::same_file(std::string_view a, std::string_view b) {
  const auto first = locate(a, cwd());
  const auto second = locate(b, cwd());
  if (!first.ok() || !second.ok() || !first.value.st || !second.value.st) {
    return false;
  }
  return first.value.st->st_dev == second.value.st->st_dev &&
         first.value.st->st_ino == second.value.st->st_ino;
}

Result<Handle> LinuxHost::create_replacement(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  settle_cut_of(t.value.st);
  if (dos::is_null_device(t.value.component)) {
    const auto h = adopt(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (h.ok()) {
      replacements_.emplace(h.value, ReplacementFile());
    }
    return h;
  }
  std::string name;
  if (t.value.entry) {
    // What stands there is replaced only when it is an ordinary file that
    // may be written and is not being read, or a link, which is replaced
    // itself; anything else keeps its place.
    name = *t.value.entry;
    const std::string host_path = t.value.host_path();
    struct stat st {};
    if (::lstat(host_path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode) || read_only(st, host_path)) {
        return {-1, Fault::Code(kAccessDenied)};
      }
      if (held_open(st)) {
        return {-1, Fault::Code(kSharingViolation)};
      }
    }
  } else {
    const auto dos = dos::dos_name_of(t.value.component);
    if (!dos) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    name = *dos;
  }
  ReplacementFile file;
  const int fd = file.open(t.value.dir, name);
  if (fd < 0) {
    return {-1, fault_from_errno(errno, Missing::kPath)};
  }
  const auto h = adopt(fd);
  replacements_.emplace(h.value, std::move(file));
  return h;
}

bool LinuxHost::begin_rewrite(Handle copy, Handle target,
                              std::string_view mark) {
  const auto t = locate(mark, cwd());
  const int copy_fd = fd_of(copy);
  const int target_fd = fd_of(target);
  if (!t.ok() || !t.value.entry || copy_fd < 0 || target_fd < 0) {
    return false;
  }
  return rewrite_guard::arm(copy_fd, target_fd, t.value.host_path());
}

namespace {

// Copies the rest of in onto out with read and write, through a buffer of
// `block` bytes (made without setting them, so only what is read into it
// is touched); 0 or the errno.
int copy_by_reading(int in, int out, std::size_t block) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(block);
  for (;;) {
    const ssize_t r = ::read(in, buffer.get(), block);
    if (r < 0 && errno == EINTR) {
      continue;
    }
    if (r <= 0) {
      return r == 0 ? 0 : errno;
    }
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(r)) {
      const ssize_t w =
          ::write(out, buffer.get() + done, static_cast<std::size_t>(r) - done);
      if (w < 0 && errno == EINTR) {
        continue;
      }
      if (w <= 0) {
        return w == 0 ? ENOSPC : errno;
      }
      done += static_cast<std::size_t>(w);
    }
  }
}

}  // namespace

Fault LinuxHost::copy_rest(Handle from, Handle to) {
  if (cut_pending_on(from) || cut_pending_on(to)) {
    if (const Fault cut = settle_cut(to); !cut.ok()) {
      return cut;
    }
  }
  const int in = fd_of(from);
  const int out = fd_of(to);
  if (in < 0 || out < 0) {
    return Fault::Code(kInvalidHandle);
  }
  // The copy is readable by no more users than its source: a private file
  // copied into a shared directory stays private. Its owner keeps what the
  // copy was made with, so that the copy of a read-only file is no
  // read-only file that the next copy could not replace.
  struct stat source {};
  struct stat copy {};
  if (::fstat(in, &source) == 0 && ::fstat(out, &copy) == 0 &&
      S_ISREG(copy.st_mode)) {
    const mode_t allowed = (source.st_mode | S_IRWXU) & 0777;
    if ((copy.st_mode & 0777 & ~allowed) != 0) {
      ::fchmod(out, copy.st_mode & allowed);
    }
  }
  // A small file (a logon script) is read and written in one piece: the
  // kernel's copy from file to file sets up more than such a copy takes.
  // A larger one the kernel copies from file to file, so the bytes never
  // pass through the program; where it cannot (other file systems, a
  // device, an old kernel), from the first byte it did not copy on, they
  // are read and written.
  constexpr std::size_t kStep = std::size_t{1} << 30;
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  int err = 0;
  if (S_ISREG(source.st_mode) &&
      static_cast<std::size_t>(source.st_size) < kBlock) {
    err =
        copy_by_reading(in, out, static_cast<std::size_t>(source.st_size) + 1);
  } else {
    for (;;) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kStep, 0);
      if (n > 0 || (n < 0 && errno == EINTR)) {
        continue;
      }
      if (n == 0) {
        break;  // the end of the source
      }
      err = errno;
      if (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP ||
          err == EBADF) {
        err = copy_by_reading(in, out, kBlock);
      }
      break;
    }
  }
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
    return Fault::Code(kDiskFull);
  }
  const int failed = err == EBADF ? EACCES : err;
  return fault_from_errno(failed, Missing::kFile, is_device(to));
}

Fault LinuxHost::commit_replacement(Handle h) {
  const auto file = files_.find(h);
  const auto replacement = replacements_.find(h);
  if (file == files_.end() || replacement == replacements_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  ReplacementFile& r = replacement->second;
  int err = 0;
  if (r.unnamed()) {
    // An unnamed file must have its name before its last descriptor goes;
    // a close that fails afterwards takes the name away again.
    err = r.give_name(file->second.fd.get());
    const int closed = file->second.fd.close();
    if (err == 0 && closed != 0) {
      r.remove_name();
      err = closed;
    }
  } else {
    err = file->second.fd.close();
    if (err == 0) {
      err = r.give_name(-1);
    }
  }
  files_.erase(file);
  replacements_.erase(replacement);
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
    return Fault::Code(kDiskFull);
  }
  return fault_from_errno(err, Missing::kPath);
}

Result<std::string> LinuxHost::current_directory(char drive) {
  if (drive != 'C' && drive != 'c') {
    return {{}, Fault::Crit(Critical::kUnknownUnit)};
  }
  cwd_ = read_current_directory();
  if (cwd_->host.empty()) {
    return {{}, fault_from_errno(errno, Missing::kPath)};
  }
  return {join_dos(cwd_->dos, cwd_->dos.size()), {}};
}

Fault LinuxHost::make_directory(std::string_view name) {
  const auto parts = dos_components(name, cwd());
  if (!parts.ok()) {
    return parts.fault;
  }
  if (parts.value.empty()) {
    return Fault::Code(kAccessDenied);  // the root exists
  }
  const std::size_t count = parts.value.size() - 1;
  const auto dir = host_directory(parts.value, count, cwd());
  if (!dir.ok()) {
    return dir.fault;
  }
  // A name that is taken is refused as DOS refuses it, access denied. A
  // folder that cannot be listed (one the user may write but not read) is
  // asked by the make itself, which finds the very name taken.
  const auto existing = find_entry(dir.value, parts.value.back());
  if (!existing.ok() && existing.fault.code != kAccessDenied) {
    return existing.fault;
  }
  if (existing.ok() && existing.value) {
    return Fault::Code(kAccessDenied);
  }
  // DOS stores the name upper-cased and cut to 8.3.
  const auto dos = dos::dos_name_of(parts.value.back());
  if (!dos) {
    return Fault::Code(kPathNotFound);
  }
  if (::mkdir(join_host(dir.value, *dos).c_str(), 0777) != 0) {
    return directory_change_refused(errno);
  }
  return {};
}

Fault LinuxHost::remove_directory(std::string_view name) {
  const auto dir = host_directory(name, cwd());
  if (!dir.ok()) {
    return dir.fault;
  }
  // DOS refuses to remove the current directory with a code of its own; a
  // directory that holds it is not empty, which rmdir reports.
  std::vector<char> real(PATH_MAX + 1);
  const std::string target =
      ::realpath(dir.value.c_str(), real.data()) != nullptr ? real.data()
                                                            : dir.value;
  if (cwd().host == target) {
    return Fault::Code(kCurrentDirectory);
  }
  if (::rmdir(dir.value.c_str()) != 0) {
    return directory_change_refused(errno);
  }
  return {};
}

Fault LinuxHost::change_directory(std::string_view name) {
  const auto dir = host_directory(name, cwd());
  if (!dir.ok()) {
    return dir.fault;
  }
  if (::chdir(dir.value.c_str()) != 0) {
    return fault_from_errno(errno, Missing::kPath);
  }
  cwd_.reset();
  return {};
}

Result<std::unique_ptr<Turn>> LinuxHost::take_turn(
    std::string_view lock_name, std::span<const std::string> beside) {
  std::vector<std::string> dirs;
  for (const std::string& name : beside) {
    const auto t = locate(name, cwd());
    if (!t.ok()) {
      continue;  // no such directory: nothing there to take turns on
    }
    std::string dir = t.value.dir;
    // A link is the file it names: the turn is taken beside that file.
    if (t.value.entry && t.value.st) {
      std::vector<char> real(PATH_MAX + 1);
      if (::realpath(t.value.host_path().c_str(), real.data()) != nullptr) {
        const std::string path(real.data());
        const std::size_t slash = path.rfind('/');
        dir = slash == 0 ? std::string("/") : path.substr(0, slash);
      }
    }
    dirs.push_back(std::move(dir));
  }
  return turns_.take(dirs, lock_name);
}

DateTime LinuxHost::now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  return DateTime{local.tm_year + 1900,
                  local.tm_mon + 1,
                  local.tm_mday,
                  local.tm_hour,
                  local.tm_min,
                  local.tm_sec,
                  static_cast<int>(ts.tv_nsec / 10'000'000)};
}

std::vector<std::string> LinuxHost::environment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    out.emplace_back(*e);
  }
  return out;
}

Fault LinuxHost::run_program(std::string_view path, std::string_view tail) {
  settle_cut();  // the program started sees the file as it is
  flush_output();
  if (terminal_) {
    terminal_->flush();
  }
  // The started program gets the terminal as this one found it.
  struct Lent {
    Keyboard* keyboard;
    explicit Lent(Keyboard* k) : keyboard(k) {
      if (keyboard != nullptr) {
        keyboard->lend();
      }
    }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
    ~Lent() {
      if (keyboard != nullptr) {
        keyboard->take_back();
      }
    }
  } lent(keyboard_.get());
  const auto program = program_file(path, cwd());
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
  wait_for(pid);
  if (exec_error != 0) {
    return fault_from_errno(exec_error);
  }
  return {};
}

void LinuxHost::wait_for(pid_t pid) {
  int status = 0;
  // While a turn is held its lock folders are renewed during the wait.
  const int child = turns_.holding()
                        ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))
                        : -1;
  if (child >= 0) {
    pollfd ended{child, POLLIN, 0};
    while (::poll(&ended, 1, static_cast<int>(kRenewMilliseconds)) <= 0) {
      turns_.renew();
    }
    ::close(child);
  }
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void LinuxHost::flush_output() {
  stdout_lost_ = !write_all(STDOUT_FILENO, output_) || stdout_lost_;
  output_.clear();
}

bool LinuxHost::flush_stdout() {
  flush_output();
  return !stdout_lost_;
}

void LinuxHost::write_stdout(std::string_view bytes) {
  if (stdout_console_) {
    // On the terminal the bytes must come after what was drawn so far.
    if (terminal_) {
      terminal_->flush();
    }
    stdout_lost_ = !write_all(STDOUT_FILENO, bytes) || stdout_lost_;
    return;
  }
  if (stdout_plain_terminal_) {
    // A glyph takes at most three bytes; the buffer keeps its size, so
    // nothing is allocated here.
    for (const char c : bytes) {
      if (output_.size() + 3 > kOutputBufferSize) {
        flush_output();
      }
      codes::append_visible(output_, static_cast<std::uint8_t>(c),
                            stdout_utf8_);
    }
    return;
  }
  if (output_.size() + bytes.size() > kOutputBufferSize) {
    flush_output();
  }
  if (bytes.size() >= kOutputBufferSize) {
    stdout_lost_ = !write_all(STDOUT_FILENO, bytes) || stdout_lost_;
    return;
  }
  output_.append(bytes);
}

Terminal& LinuxHost::terminal() {
  if (!terminal_) {
    terminal_ = std::make_unique<Terminal>(
        STDOUT_FILENO, [this] { return answering_keyboard(); });
  }
  return *terminal_;
}

Keyboard* LinuxHost::keyboard() {
  if (keyboard_looked_for_) {
    return keyboard_.get();
  }
  keyboard_looked_for_ = true;
  if (stdin_console_) {
    keyboard_ = std::make_unique<Keyboard>(STDIN_FILENO, false);
    keyboard_reads_screen_ =
        stdout_console_ && same_terminal(STDIN_FILENO, STDOUT_FILENO);
  } else if (stdout_console_) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && same_terminal(fd, STDOUT_FILENO)) {
      keyboard_ = std::make_unique<Keyboard>(fd, true);
      keyboard_reads_screen_ = true;
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  return keyboard_.get();
}

Keyboard* LinuxHost::answering_keyboard() {
  Keyboard* k = keyboard();
  return keyboard_reads_screen_ ? k : nullptr;
}

std::optional<std::string> LinuxHost::poll_key() {
  flush_output();  // what was written is seen before the key is taken
  if (stdin_console_) {
    auto key = keyboard()->poll_key();
    if (!key && keyboard()->hung_up()) {
      // No key will come from a terminal that hung up (its hang-up signal
      // ignored): standard input is at its end, as a redirected one would
      // be, and the next key wait ends the program.
      stdin_console_ = false;
    }
    return key;
  }
  pause_briefly();
  return std::nullopt;
}

std::optional<std::uint8_t> LinuxHost::read_stdin_byte() {
  flush_output();  // what was written is seen before the key is taken
  unsigned char byte = 0;
  ssize_t n = 0;
  do {
    n = ::read(STDIN_FILENO, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) {
    return std::nullopt;
  }
  return byte;
}

void LinuxHost::discard_keys() {
  if (stdin_console_) {
    keyboard()->discard_keys();
  }
}

void LinuxHost::pause_briefly() {
  timespec pause{0, kPauseNanoseconds};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

void LinuxHost::finish() {
  settle_cut();
  rewrite_guard::put_back_now();
  flush_output();
  if (terminal_) {
    terminal_->flush();
    terminal_->restore();
  }
  if (keyboard_) {
    keyboard_->restore();
  }
  terminal_signals::uninstall();
  turns_.release_all();
  // A change of directory outlasts the program through this file, which the
  // shell functions read to change into the directory themselves.
  if (!cwd_file_.empty()) {
    const int base =
        start_directory_.get() >= 0 ? start_directory_.get() : AT_FDCWD;
    Descriptor fd(::openat(base, cwd_file_.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    // A current directory that no longer exists is no place to change
    // into: the file is left empty, and the shell stays where it is.
    const std::string cwd = current_host_directory();
    if (fd.get() >= 0 && !cwd.empty()) {
      write_all(fd.get(), cwd + "\n");
    }
  }
}

void LinuxHost::end_now(std::string_view last_words) {
  settle_cut();
  rewrite_guard::put_back_now();
  flush_output();
  turns_.release_all();
  if (terminal_) {
    terminal_->restore_at_once();
  }
  if (keyboard_) {
    keyboard_->restore_at_once();
  }
  write_stdout_at_once(last_words);
  ::_exit(0);
}

}  // namespace

std::string tail_of_arguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) {
      tail.push_back(' ');
    }
    tail += argv[i];
  }
  return tail.substr(0, tail.find('\r'));
}

std::unique_ptr<Host> make_linux_host(int argc, char** argv) {
  return std::make_unique<LinuxHost>(argc, argv);
}

std::unique_ptr<Host> make_real_host(int argc, char** argv) {
  return make_linux_host(argc, argv);
}

void write_stdout_at_once(std::string_view bytes) noexcept {
  write_all(STDOUT_FILENO, bytes);
}

}  // namespace host
