// The real host over Win32, put together from the parts that do the work:
// the open files (windows_files), drives and directories
// (windows_directories), the started program and the console's control
// events (windows_child_program), the turns (windows_directory_locks) and the
// screen and keyboard (windows_console). Left here: the standard handles and
// what is held back for standard output, the clock, and the program's end.
#include "host/windows/windows_host.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos_names.h"
#include "host/native_host.h"
#include "host/null_screen.h"
#include "host/windows/windows_child_program.h"
#include "host/windows/windows_console.h"
#include "host/windows/windows_directories.h"
#include "host/windows/windows_directory_locks.h"
#include "host/windows/windows_environment.h"
#include "host/windows/windows_faults.h"
#include "host/windows/windows_files.h"
#include "host/windows/windows_paths.h"
#include "host/windows/windows_rewrite_guard.h"
#include "host/windows/windows_text.h"

namespace host {

namespace {

constexpr std::size_t kOutputBufferSize = std::size_t{64} * 1024;
constexpr DWORD kPauseMilliseconds = 100;
constexpr char kCtrlC = 3;

// Writes all of bytes to a handle; errors are dropped (standard output that
// cannot be written has nowhere to report to).
void write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD done = 0;
    const auto chunk =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20U));
    if (::WriteFile(h, bytes.data(), chunk, &done, nullptr) == 0 || done == 0) {
      return;
    }
    bytes.remove_prefix(done);
  }
}

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE &&
         ::GetConsoleMode(h, &mode) != 0;
}

class WindowsHost final : public Host {
 public:
  WindowsHost();
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  std::string command_tail() override { return tail_; }

  Result<Handle> open_file(std::string_view path, OpenMode mode) override {
    return files_.open_file(path, mode);
  }
  Result<Handle> create_file(std::string_view path) override {
    return files_.create_file(path);
  }
  Result<Handle> open_or_create_file(std::string_view path) override {
    return files_.open_or_create_file(path);
  }
  // A read or a write renews the turns held, where that is due.
  Result<std::size_t> read(Handle h, std::span<std::uint8_t> buf) override {
    turns_.renew();
    return files_.read(h, buf);
  }
  Result<std::size_t> write(Handle h,
                            std::span<const std::uint8_t> buf) override {
    turns_.renew();
    return files_.write(h, buf);
  }
  Result<std::int64_t> seek(Handle h, std::int64_t offset,
                            Whence whence) override {
    return files_.seek(h, offset, whence);
  }
  Fault append_writes(Handle h) override { return files_.append_writes(h); }
  Fault truncate(Handle h) override { return files_.truncate(h); }
  Fault close(Handle h) override;
  bool is_device(Handle h) override { return files_.is_device(h); }
  Fault delete_file(std::string_view path) override {
    return files_.delete_file(path);
  }
  Result<std::vector<std::string>> find_files(
      std::string_view pattern) override {
    return directories_.find_files(pattern);
  }
  Result<Attributes> attributes(std::string_view path) override {
    return files_.attributes(path);
  }
  bool same_file(std::string_view a, std::string_view b) override {
    return files_.same_file(a, b);
  }
  Result<Handle> create_replacement(std::string_view path) override;
  Fault copy_rest(Handle from, Handle to) override;
  bool begin_rewrite(Handle copy, Handle target,
                     std::string_view mark) override {
    HANDLE from = handle_of(copy);
    HANDLE to = handle_of(target);
    return from != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE &&
           windows_rewrite_guard::arm(from, to, wide(mark));
  }
  void end_rewrite() override { windows_rewrite_guard::finish_rewrite(); }

  char current_drive() override { return directories_.current_drive(); }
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
  std::optional<std::string> command_line_name(std::string_view name) override {
    return cmd_name(name);
  }
  Fault copy_source_fault(std::string_view path) override {
    return files_.copy_source_fault(path);
  }
  Fault make_ordinary(std::string_view path) override {
    return files_.make_ordinary(path);
  }

  Screen& screen() override {
    return stdout_console_ ? static_cast<Screen&>(*console_) : null_screen_;
  }
  bool stdout_is_console() override { return stdout_console_; }
  void write_stdout(std::string_view bytes) override;
  bool stdin_is_console() override { return stdin_console_; }
  std::optional<std::string> poll_key() override;
  std::optional<std::uint8_t> read_stdin_byte() override;
  void discard_keys() override;
  void pause_briefly() override { ::Sleep(kPauseMilliseconds); }
  std::string system_variable(std::string_view name) override;
  std::string system_full_name(std::string_view name) override;
  void write_system_line(std::string_view name, std::string_view line) override;
  void finish() override;
  [[noreturn]] void end_now(std::string_view last_words) override;

 private:
  [[nodiscard]] std::wstring wide(std::string_view bytes) const {
    return wide_of(bytes, code_page_);
  }
  [[nodiscard]] std::string bytes(std::wstring_view w) const {
    return bytes_of(w, code_page_);
  }
  [[nodiscard]] HANDLE handle_of(Handle h) const { return files_.handle_of(h); }
  Result<Handle> adopt(OwnedHandle h, OpenMode mode) {
    return files_.adopt(std::move(h), mode);
  }
  [[nodiscard]] Fault name_fault(std::string_view name) const {
    return directories_.name_fault(name);
  }
  [[nodiscard]] Fault write_fault(const std::wstring& name) const {
    return files_.write_fault(name);
  }
  void flush_output();
  // Ends the program as Ctrl-C ends a console program, with what was drawn
  // and written out.
  [[noreturn]] void end_interrupted();

  unsigned code_page_;
  std::string tail_;
  WindowsDirectories directories_;
  WindowsFiles files_;
  // Replacements: the hidden file each is written to and the name it is to
  // take (both empty for the NUL device).
  struct Replacement {
    std::wstring hidden;
    std::wstring name;
  };
  std::map<Handle, Replacement> replacements_;
  HANDLE stdout_;
  HANDLE stdin_;
  bool stdout_console_;
  bool stdin_console_;
  std::string output_;
  std::unique_ptr<WindowsConsole> console_;
  NullScreen null_screen_;
  WindowsDirectoryLocks turns_;
  // Declared last: its control handler goes before what it uses.
  WindowsChildProgram child_;
};

WindowsHost::WindowsHost()
    : code_page_(dos_code_page()),
      directories_(code_page_),
      files_(code_page_, directories_),
      stdout_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      stdin_(::GetStdHandle(STD_INPUT_HANDLE)),
      stdout_console_(is_console(stdout_)),
      stdin_console_(is_console(stdin_)),
      // The console is drawn on only when standard output is the console;
      // its keyboard is read whenever standard input is.
      console_(stdout_console_ || stdin_console_
                   ? std::make_unique<WindowsConsole>(stdout_, stdin_)
                   : nullptr),
      child_(code_page_, stdin_, stdout_, console_.get(), turns_) {
  // A drive that is not ready is a refusal to report, not a dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const std::wstring tail = tail_of_command_line(::GetCommandLineW());
  tail_ = bytes(tail.substr(0, tail.find(L'\r')));
  output_.reserve(kOutputBufferSize);
}

WindowsHost::~WindowsHost() { flush_output(); }

Fault WindowsHost::run_child_program(std::string_view path,
                                     std::string_view tail) {
  flush_output();
  if (console_) {
    console_->flush();
  }
  const Fault fault = child_.run(path, tail);
  if (fault.ok() && WindowsChildProgram::interrupted()) {
    end_interrupted();  // Ctrl-C came while the interpreter ran
  }
  return fault;
}

Fault WindowsHost::close(Handle h) {
  const Fault closed = files_.close(h);
  // A replacement not given its name is thrown away.
  if (const auto r = replacements_.find(h); r != replacements_.end()) {
    if (!r->second.hidden.empty()) {
      ::DeleteFileW(r->second.hidden.c_str());
    }
    replacements_.erase(r);
  }
  return closed;
}

Result<Handle> WindowsHost::create_replacement(std::string_view path) {
  if (const Fault f = name_fault(path); !f.ok()) {
    return {-1, f};
  }
  if (dos::is_null_device(last_component(path))) {
    const auto h = create_file(path);
    if (h.ok()) {
      replacements_[h.value] = Replacement{};
    }
    return h;
  }
  const std::wstring name = wide(path);
  const DWORD a = ::GetFileAttributesW(name.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {-1, Fault::Code(kAccessDenied)};
  }
  if (const Fault f = write_fault(name); !f.ok()) {
    return {-1, f.code == kAccessDenied && a != INVALID_FILE_ATTRIBUTES &&
                        (a & FILE_ATTRIBUTE_READONLY) == 0
                    ? Fault::Code(kSharingViolation)
                    : f};
  }
  // The bytes go to a hidden file beside the name, moved over it when
  // complete.
  const std::wstring dir = name.substr(0, name.find_last_of(L"\\/:") + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring hidden = dir + L"~RPL" +
                                std::to_wstring(::GetCurrentProcessId()) +
                                L"." + std::to_wstring(attempt);
    OwnedHandle h(::CreateFileW(
        hidden.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (h.valid()) {
      const auto made = adopt(std::move(h), OpenMode::kWrite);
      if (made.ok()) {
        replacements_[made.value] = Replacement{hidden, name};
      }
      return made;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return {-1, fault_from_win32(error)};
    }
  }
  return {-1, Fault::Code(kAccessDenied)};
}

Fault WindowsHost::copy_rest(Handle from, Handle to) {
  if (handle_of(from) == INVALID_HANDLE_VALUE ||
      handle_of(to) == INVALID_HANDLE_VALUE) {
    return Fault::Code(kInvalidHandle);
  }
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  for (;;) {
    const auto n = read(from, buffer);
    if (!n.ok() || n.value == 0) {
      return n.fault;
    }
    const auto w = write(to, std::span(buffer).first(n.value));
    if (!w.ok()) {
      return w.fault;
    }
    if (w.value < n.value) {
      return Fault::Code(kDiskFull);
    }
  }
}

Result<std::unique_ptr<DirectoryLock>> WindowsHost::lock_directories(
    std::string_view lock_name, std::span<const std::string> beside) {
  std::vector<std::wstring> dirs;
  for (const std::string& name : beside) {
    std::wstring full = full_path_of(wide(name));
    const std::size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
      continue;
    }
    full.resize(slash + 1);
    dirs.push_back(std::move(full));
  }
  return turns_.take(dirs, wide(lock_name));
}

DateTime WindowsHost::now() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return DateTime{t.wYear,
                  t.wMonth,
                  t.wDay,
                  t.wHour,
                  t.wMinute,
                  t.wSecond,
                  t.wMilliseconds / 10};
}

std::vector<std::string> WindowsHost::environment() {
  std::vector<std::string> out;
  for (const std::wstring& entry : wide_environment()) {
    out.push_back(bytes(entry));
  }
  return out;
}

void WindowsHost::end_interrupted() {
  flush_output();
  if (console_) {
    console_->restore();
  }
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

void WindowsHost::flush_output() {
  write_all(stdout_, output_);
  output_.clear();
}

void WindowsHost::write_stdout(std::string_view bytes) {
  if (stdout_console_) {
    // On the console the bytes must come after what was drawn so far.
    if (console_) {
      console_->flush();
    }
    write_all(stdout_, bytes);
    return;
  }
  if (output_.size() + bytes.size() > kOutputBufferSize) {
    flush_output();
  }
  if (bytes.size() >= kOutputBufferSize) {
    write_all(stdout_, bytes);
    return;
  }
  output_.append(bytes);
}

std::optional<std::string> WindowsHost::poll_key() {
  if (stdin_console_) {
    auto key = console_->poll_key();
    // A console that hands Ctrl-C over as a key (its processed input turned
    // off) still ends the program with it.
    if (key && *key == std::string(1, kCtrlC)) {
      end_interrupted();
    }
    return key;
  }
  const auto byte = read_stdin_byte();
  if (!byte) {
    ::Sleep(kPauseMilliseconds);
    return std::nullopt;
  }
  return std::string(1, static_cast<char>(*byte));
}

// Exactly one byte is read, never more: a script that feeds keys to several
// programs in turn leaves the rest of its input to the next reader, from a
// pipe and from a file alike.
std::optional<std::uint8_t> WindowsHost::read_stdin_byte() {
  std::uint8_t byte = 0;
  DWORD n = 0;
  if (::ReadFile(stdin_, &byte, 1, &n, nullptr) == 0 || n != 1) {
    return std::nullopt;
  }
  return byte;
}

void WindowsHost::discard_keys() {
  if (stdin_console_) {
    ::FlushConsoleInputBuffer(stdin_);
  }
}

void WindowsHost::finish() {
  windows_rewrite_guard::put_back_now();
  flush_output();
  turns_.release_all();
  if (console_) {
    console_->restore();
  }
}

// Names in the system's own form are UTF-8 here, so that a name holds any
// character a path may (a profile folder outside the console's code page).
std::string WindowsHost::system_variable(std::string_view name) {
  const auto value = variable(wide_of(name, CP_UTF8).c_str());
  return value ? bytes_of(*value, CP_UTF8) : std::string();
}

std::string WindowsHost::system_full_name(std::string_view name) {
  return bytes_of(
      name.empty() ? process_directory() : full_path_of(wide_of(name, CP_UTF8)),
      CP_UTF8);
}

// The line in the console's code page, as cmd.exe reads a file.
void WindowsHost::write_system_line(std::string_view name,
                                    std::string_view line) {
  const OwnedHandle file(::CreateFileW(
      wide_of(name, CP_UTF8).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.valid() && !line.empty()) {
    write_all(file.get(), bytes(wide_of(line, CP_UTF8)) + "\r\n");
  }
}

void WindowsHost::end_now(std::string_view last_words) {
  windows_rewrite_guard::put_back_now();
  flush_output();
  if (console_) {
    console_->restore();
  }
  write_stdout_at_once(last_words);
  ::ExitProcess(0);
}

}  // namespace

std::unique_ptr<Host> make_windows_host() {
  return std::make_unique<WindowsHost>();
}

std::unique_ptr<Host> make_native_host(int /*argc*/, char** /*argv*/) {
  return make_windows_host();
}

void write_stdout_at_once(std::string_view bytes) noexcept {
  write_all(::GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

}  // namespace host
