// The real host over Linux: a facade over its parts, each with a file of its
// own (the names looked up under their 8.3 forms, the handles and the
// pending cut, replacement files, directories, the child program, the
// console), which also holds what concerns the whole run: the command tail,
// the turns renewed by long calls, and what is done as the program ends.
#include "host/linux/linux_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/linux/child_program.h"
#include "host/linux/console_wiring.h"
#include "host/linux/descriptor.h"
#include "host/linux/directories.h"
#include "host/linux/file_table.h"
#include "host/linux/linux_directory_locks.h"
#include "host/linux/linux_paths.h"
#include "host/linux/named_files.h"
#include "host/linux/replacement_handles.h"
#include "host/linux/rewrite_guard.h"
#include "host/linux/write_all.h"
#include "host/native_host.h"

extern char** environ;  // NOLINT: the process environment, as POSIX names it

namespace host {

namespace {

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

  Result<Handle> open_file(std::string_view path, OpenMode mode) override {
    return named_.open_file(path, mode);
  }
  Result<Handle> create_file(std::string_view path) override {
    return named_.create_file(path);
  }
  Result<Handle> open_or_create_file(std::string_view path) override {
    return named_.open_or_create_file(path);
  }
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
  Fault delete_file(std::string_view path) override {
    return named_.delete_file(path);
  }
  Result<std::vector<std::string>> find_files(
      std::string_view pattern) override {
    return named_.find_files(pattern);
  }
  Result<Attributes> attributes(std::string_view path) override {
    return named_.attributes(path);
  }
  bool same_file(std::string_view a, std::string_view b) override {
    return named_.same_file(a, b);
  }
  Result<Handle> create_replacement(std::string_view path) override;
  Fault copy_rest(Handle from, Handle to) override {
    return replacements_.copy_rest(from, to);
  }
  Fault commit_replacement(Handle h) override {
    return replacements_.commit(h);
  }
  bool begin_rewrite(Handle copy, Handle target,
                     std::string_view mark) override;
  void end_rewrite() override { rewrite_guard::finish_rewrite(); }

  char current_drive() override { return 'C'; }
  Result<std::string> current_directory(char drive) override {
    return directories_.current_directory(drive);
  }
  Fault make_directory(std::string_view name) override {
    return directories_.make_directory(name);
  }
  Fault remove_directory(std::string_view name) override {
    return directories_.remove_directory(name);
  }
  Fault change_directory(std::string_view name) override {
    return directories_.change_directory(name);
  }

  Result<std::unique_ptr<DirectoryLock>> lock_directories(
      std::string_view lock_name, std::span<const std::string> beside) override;

  DateTime now() override;
  std::vector<std::string> environment() override;
  Fault run_child_program(std::string_view path,
                          std::string_view tail) override;
  // The interpreter (ours, or a DOS one) splits its command at blanks and
  // redirections only, which a checked file name never holds.
  std::optional<std::string> command_line_name(std::string_view name) override {
    return std::string(name);
  }
  // The interpreter reads through this host's own opens, which never read
  // a device but NUL; no program here holds a file against reading.
  Fault copy_source_fault(std::string_view /*path*/) override { return {}; }
  Fault make_ordinary(std::string_view path) override {
    return named_.make_ordinary(path);
  }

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
  std::string system_variable(std::string_view name) override;
  std::string system_full_name(std::string_view name) override;
  void write_system_line(std::string_view name, std::string_view line) override;
  void finish() override;
  [[noreturn]] void end_now(std::string_view last_words) override;

 private:
  const CurrentDirectory& cwd() { return directories_.cwd(); }

  std::string tail_;
  // The parts, made in this order and given up in the reverse one: the
  // console (made before any other file is opened, as it gives a closed
  // standard handle the null device) goes first, the open files last.
  Directories directories_;
  FileTable files_;
  NamedFiles named_{files_, directories_};
  LinuxDirectoryLocks turns_;
  ReplacementHandles replacements_{files_};
  ConsoleWiring console_;
};

LinuxHost::LinuxHost(int argc, char** argv)
    : tail_(tail_of_arguments(argc, argv)) {
  // A reader that went away must not end the program with a signal: the
  // exit status is always 0. Started programs get the default back.
  std::signal(SIGPIPE, SIG_IGN);
  // A file size limit is a full disk: the write that passes it comes back
  // short (61), rather than the signal ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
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
  replacements_.forget(h);
  return closed;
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

Result<Handle> LinuxHost::create_replacement(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  files_.settle_cut_of(t.value.st);
  return replacements_.create(t.value);
}

Result<std::unique_ptr<DirectoryLock>> LinuxHost::lock_directories(
    std::string_view lock_name, std::span<const std::string> beside) {
  return turns_.take(directories_.directories_of(beside), lock_name);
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

Fault LinuxHost::run_child_program(std::string_view path,
                                   std::string_view tail) {
  files_.settle_cut();  // the program started sees the file as it is
  const ConsoleWiring::Lease lent = console_.lend_to_program();
  return start_and_wait(path, tail, cwd(), turns_);
}

void LinuxHost::finish() {
  files_.settle_cut();
  rewrite_guard::put_back_now();
  console_.finish();
  turns_.release_all();
}

std::string LinuxHost::system_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());  // NOLINT
  return value != nullptr ? std::string(value) : std::string();
}

std::string LinuxHost::system_full_name(std::string_view name) {
  if (name.starts_with('/')) {
    return std::string(name);
  }
  std::string cwd = current_host_directory();
  if (name.empty() || cwd.empty()) {
    return cwd;
  }
  return cwd + (cwd.ends_with('/') ? "" : "/") + std::string(name);
}

void LinuxHost::write_system_line(std::string_view name,
                                  std::string_view line) {
  const Descriptor fd(::open(std::string(name).c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() >= 0 && !line.empty()) {
    write_all(fd.get(), std::string(line) + "\n");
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

std::unique_ptr<Host> make_native_host(int argc, char** argv) {
  return make_linux_host(argc, argv);
}

void write_stdout_at_once(std::string_view bytes) noexcept {
  write_all(STDOUT_FILENO, bytes);
}

}  // namespace host
