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
#include "host/linux/child_program.h"
#include "host/linux/console_wiring.h"
#include "host/linux/descriptor.h"
#include "host/linux/dos_paths.h"
#include "host/linux/errno_faults.h"
#include "host/linux/file_table.h"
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

constexpr const char* kCwdFileVariable = "DAYDIR_CWD_FILE";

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

class LinuxHost final : public InterpreterHost {
 public:
  LinuxHost(int argc, char** argv);
  ~LinuxHost() override {
    files_.settle_cut();
    console_.flush_output();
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
                            Whence whence) override {
    return files_.seek(h, offset, whence);
  }
  Fault append_writes(Handle h) override { return files_.append_writes(h); }
  Fault truncate(Handle h) override { return files_.truncate(h); }
  Fault close(Handle h) override;
  bool is_device(Handle h) override { return files_.is_device(h); }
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

  Screen& screen() override { return console_.screen(); }
  bool stdout_is_console() override { return console_.stdout_is_console(); }
  void write_stdout(std::string_view bytes) override {
    console_.write_stdout(bytes);
  }
  bool flush_stdout() override { return console_.flush_stdout(); }
  bool stdin_is_console() override { return console_.stdin_is_console(); }
  std::optional<std::string> poll_key() override { return console_.poll_key(); }
  std::optional<std::uint8_t> read_stdin_byte() override {
    return console_.read_stdin_byte();
  }
  void discard_keys() override { console_.discard_keys(); }
  void pause_briefly() override { ConsoleWiring::pause_briefly(); }
  void finish() override;
  [[noreturn]] void end_now(std::string_view last_words) override;

 private:
  const CurrentDirectory& cwd();
  // Opens what a DOS name was found to be.
  Result<Handle> open_target(const Target& t, OpenMode mode);
  // Opens a file for writing only.
  Result<Handle> open_for_writing(const std::string& host_path);
  std::string tail_;
  // The current directory, asked of the system when a name is first looked
  // up, when the program asks for it and after each change of it: every
  // lookup of a name starts from it without asking again. Only this host
  // changes the process's current directory.
  std::optional<CurrentDirectory> cwd_;
  FileTable files_;
  LinuxTurns turns_;
  // The handles of files that are to replace a name when complete.
  std::map<Handle, ReplacementFile> replacements_;
  ConsoleWiring console_;
  // DAYDIR_CWD_FILE as the program started, and the directory it started
  // in (only opened when the variable is set): a relative name is a file
  // there, wherever the program has changed to since.
  std::string cwd_file_;
  Descriptor start_directory_{-1};
};

LinuxHost::LinuxHost(int argc, char** argv)
    : tail_(tail_of_arguments(argc, argv)) {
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
}

const CurrentDirectory& LinuxHost::cwd() {
  if (!cwd_) {
    cwd_ = read_current_directory();
  }
  return *cwd_;
}

Result<Handle> LinuxHost::open_file(std::string_view path, OpenMode mode) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  files_.settle_cut_of(t.value.st);
  return open_target(t.value, mode);
}

Result<Handle> LinuxHost::open_target(const Target& t, OpenMode mode) {
  int flags = O_RDONLY;
  if (mode == OpenMode::kWrite) {
    flags = O_WRONLY;
  } else if (mode == OpenMode::kReadWrite) {
    flags = O_RDWR;
  }
  if (is_null_device(t.component)) {
    return files_.adopt(::open("/dev/null", flags | O_CLOEXEC));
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
       (read_only(*st, host_path) || files_.held_open(*st)))) {
    return {-1, Fault::Code(kAccessDenied)};
  }
  if (mode == OpenMode::kWrite && S_ISREG(st->st_mode)) {
    return open_for_writing(host_path);
  }
  return files_.adopt(::open(host_path.c_str(), flags | O_CLOEXEC));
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
  return files_.adopt(fd, true);
}

Result<Handle> LinuxHost::create_file(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  files_.settle_cut_of(t.value.st);
  if (is_null_device(t.value.component)) {
    return files_.adopt(::open("/dev/null", O_RDWR | O_CLOEXEC));
  }
  std::string host_path;
  if (t.value.entry) {
    host_path = t.value.host_path();
    const auto& st = t.value.st;
    if (st && (not_a_file(*st, OpenMode::kWrite) || read_only(*st, host_path) ||
               files_.held_open(*st))) {
      return {-1, Fault::Code(kAccessDenied)};
    }
  } else {
    // A new file gets the name as DOS holds it: upper case, 8.3.
    const auto name = dos_name_of(t.value.component);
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
  return files_.adopt(fd);
}

Result<Handle> LinuxHost::open_or_create_file(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  files_.settle_cut_of(t.value.st);
  if (t.value.entry && t.value.st) {
    return open_target(t.value, OpenMode::kReadWrite);
  }
  if (is_null_device(t.value.component)) {
    return files_.adopt(::open("/dev/null", O_RDWR | O_CLOEXEC));
  }
  // Missing (or a link to nothing yet): made without emptying, so that a
  // file another program makes at the same moment keeps its bytes.
  std::string host_path;
  if (t.value.entry) {
    host_path = t.value.host_path();
  } else {
    const auto name = dos_name_of(t.value.component);
    if (!name) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    host_path = join_host(t.value.dir, *name);
  }
  const int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return {-1, fault_from_errno(errno, Missing::kPath)};
  }
  return files_.adopt(fd);
}

Result<std::size_t> LinuxHost::read(Handle h, std::span<std::uint8_t> buf) {
  turns_.renew();
  return files_.read(h, buf);
}

Result<std::size_t> LinuxHost::write(Handle h,
                                     std::span<const std::uint8_t> buf) {
  turns_.renew();
  return files_.write(h, buf);
}

Fault LinuxHost::close(Handle h) {
  const Fault closed = files_.close(h);
  replacements_.erase(h);  // a replacement not named is thrown away
  return closed;
}

Fault LinuxHost::delete_file(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return t.fault;
  }
  files_.settle_cut_of(t.value.st);
  if (is_null_device(t.value.component)) {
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
    const auto dos = dos_name_of(name);
    if (!dos || !wildcard_match(wanted, *dos)) {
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
  if (is_null_device(t.value.component)) {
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
  if (is_null_device(t.value.component)) {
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
  files_.settle_cut_of(t.value.st);
  if (is_null_device(t.value.component)) {
    const auto h = files_.adopt(::open("/dev/null", O_WRONLY | O_CLOEXEC));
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
      if (files_.held_open(st)) {
        return {-1, Fault::Code(kSharingViolation)};
      }
    }
  } else {
    const auto dos = dos_name_of(t.value.component);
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
  const auto h = files_.adopt(fd);
  replacements_.emplace(h.value, std::move(file));
  return h;
}

bool LinuxHost::begin_rewrite(Handle copy, Handle target,
                              std::string_view mark) {
  const auto t = locate(mark, cwd());
  const int copy_fd = files_.fd_of(copy);
  const int target_fd = files_.fd_of(target);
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
  if (const Fault cut = files_.settle_cut_before_copy(from, to); !cut.ok()) {
    return cut;
  }
  const int in = files_.fd_of(from);
  const int out = files_.fd_of(to);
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
  return fault_from_errno(failed, Missing::kFile, files_.is_device(to));
}

Fault LinuxHost::commit_replacement(Handle h) {
  const auto replacement = replacements_.find(h);
  if (!files_.contains(h) || replacement == replacements_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  ReplacementFile& r = replacement->second;
  Descriptor fd = files_.take(h);
  int err = 0;
  if (r.unnamed()) {
    // An unnamed file must have its name before its last descriptor goes;
    // a close that fails afterwards takes the name away again.
    err = r.give_name(fd.get());
    const int closed = fd.close();
    if (err == 0 && closed != 0) {
      r.remove_name();
      err = closed;
    }
  } else {
    err = fd.close();
    if (err == 0) {
      err = r.give_name(-1);
    }
  }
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
  const auto dos = dos_name_of(parts.value.back());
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
  files_.settle_cut();  // the program started sees the file as it is
  const ConsoleWiring::Lease lent = console_.lend_to_program();
  return run_child_program(path, tail, cwd(), turns_);
}

void LinuxHost::finish() {
  files_.settle_cut();
  rewrite_guard::put_back_now();
  console_.finish();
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
  files_.settle_cut();
  rewrite_guard::put_back_now();
  console_.flush_output();
  turns_.release_all();
  console_.restore_at_once();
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

std::unique_ptr<InterpreterHost> make_linux_host(int argc, char** argv) {
  return std::make_unique<LinuxHost>(argc, argv);
}

std::unique_ptr<Host> make_real_host(int argc, char** argv) {
  return make_linux_host(argc, argv);
}

void write_stdout_at_once(std::string_view bytes) noexcept {
  write_all(STDOUT_FILENO, bytes);
}

}  // namespace host
