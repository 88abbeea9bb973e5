// The in-memory host for tests: a DOS file system in memory, a screen of
// cells to inspect, a key queue, captured standard output, a settable clock
// and command tail, and faults that can be injected into any call (drive not
// ready, write-protected, disk full, sharing violation, directory full...).
#ifndef HOST_MEMORY_HOST_H_
#define HOST_MEMORY_HOST_H_

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

// An 80 by 25 screen held in memory, cell by cell.
class MemoryScreen final : public Screen {
 public:
  struct Cell {
    std::uint8_t code = ' ';
    std::uint8_t attribute = 7;
  };

  MemoryScreen();

  [[nodiscard]] int columns() const override { return 80; }
  [[nodiscard]] int rows() const override { return 25; }
  Position cursor() override {
    ++cursor_asks_;
    return start_;
  }
  void put(int row, int column, std::uint8_t code,
           std::uint8_t attribute) override;
  void scroll_up(int top, int bottom, std::uint8_t attribute) override;
  void clear(int top, int bottom, std::uint8_t attribute) override;
  void move_cursor(int row, int column) override { shown_ = {row, column}; }
  void bell() override { ++bells_; }
  void flush() override {}

  // Test side.
  void set_start(Position p) { start_ = p; }
  [[nodiscard]] Cell cell(int row, int column) const;
  // The 80 character codes of a row.
  [[nodiscard]] std::string row_text(int row) const;
  // A row without its trailing blanks.
  [[nodiscard]] std::string row_trimmed(int row) const;
  [[nodiscard]] Position shown_cursor() const { return shown_; }
  [[nodiscard]] int bells() const { return bells_; }
  // How often the program asked where the cursor is.
  [[nodiscard]] int cursor_asks() const { return cursor_asks_; }

 private:
  std::array<std::array<Cell, 80>, 25> cells_{};
  Position start_{1, 1};
  Position shown_{1, 1};
  int bells_ = 0;
  int cursor_asks_ = 0;
};

// The calls into which a fault can be injected.
enum class Call : std::uint8_t {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kTruncate,
  kClose,
  kDelete,
  kFind,
  kCurrentDir,
  kMakeDirectory,
  kRemoveDirectory,
  kChangeDirectory,
  kRun,
};

class MemoryHost final : public Host {
 public:
  MemoryHost();

  // ---- Test side: set up the world.
  void set_tail(std::string tail) { tail_ = std::move(tail); }
  // A file under its DOS full name ("C:\WORK\A.TXT"); parents are made.
  void add_file(const std::string& full_name, std::string bytes,
                bool read_only = false);
  void add_directory(const std::string& full_name);
  // Entries under the host's own names, as a real disk may hold them
  // ("C:\WORK\report.text"): every component is taken byte for byte, and
  // the DOS calls see them under the names the DOS name rules derive.
  void add_host_file(const std::string& stored, std::string bytes);
  void add_host_directory(const std::string& stored);
  // The bytes of the file with this very name, or nothing.
  [[nodiscard]] std::optional<std::string> host_file(
      const std::string& stored) const;
  [[nodiscard]] bool has_host_directory(const std::string& stored) const {
    return dirs_.contains(stored);
  }
  // The bytes of a file, or nothing when it does not exist.
  [[nodiscard]] std::optional<std::string> file(
      const std::string& full_name) const;
  [[nodiscard]] bool has_directory(const std::string& full_name) const;
  // Names of all files, for checking that nothing else was made.
  [[nodiscard]] std::vector<std::string> file_names() const;
  // The names of the files and directories in a directory, sorted.
  [[nodiscard]] std::vector<std::string> names_in(
      const std::string& full_name) const;
  // The current directory of C: without drive and leading backslash.
  void set_current(std::string_view dir);
  [[nodiscard]] const std::string& current() const { return cwd_; }
  void set_clock(DateTime t) { clock_ = t; }
  void set_environment(std::vector<std::string> env) { env_ = std::move(env); }
  void set_redirected(bool out, bool in) {
    stdout_console_ = !out;
    stdin_console_ = !in;
  }
  void set_stdin(std::string bytes) {
    stdin_ = std::move(bytes);
    stdin_pos_ = 0;
  }
  void queue_key(std::string key) { keys_.push_back(std::move(key)); }
  // A key pressed only after the program threw away the keys typed ahead:
  // it becomes readable at the next `discard_keys`.
  void queue_late_key(std::string key) { late_keys_.push_back(std::move(key)); }
  // Bytes free on the disk; a write beyond them is short. Default: plenty.
  void set_disk_free(std::size_t bytes) { disk_free_ = bytes; }
  // Room for this many more entries (files and directories); a creation
  // beyond them is refused as directory full. Default: no limit.
  void set_entries_free(std::size_t entries) { entries_free_ = entries; }
  // A write-protected disk: every change of it is refused with that
  // critical error; reading goes on.
  void set_write_protected(bool on) { write_protected_ = on; }
  // Gives an existing file the read-only attribute, or takes it away.
  void set_read_only(const std::string& full_name, bool on = true);
  // Makes an existing file another user's.
  void set_others(const std::string& full_name) {
    files_.at(full_name).others = true;
  }
  // Makes every call of a kind fail with a fault; with a path, only calls
  // on that full name (or directory name) fail.
  void fail(Call call, Fault fault, std::string_view path = {});
  // As `fail` for opens, but only for opens in one mode.
  void fail_open(OpenMode mode, Fault fault, std::string_view path = {});
  void clear_faults() { faults_.clear(); }
  // What a started program does; by default it is not found (code 2).
  std::function<Fault(std::string_view path, std::string_view tail)> on_run;
  // How a file name is written into a command; by default unchanged.
  std::function<std::optional<std::string>(std::string_view name)>
      on_command_line_name;

  // ---- Test side: what happened.
  [[nodiscard]] const std::string& output() const { return stdout_; }
  [[nodiscard]] MemoryScreen& memory_screen() { return screen_; }
  struct RunCall {
    std::string path;
    std::string tail;
  };
  [[nodiscard]] const std::vector<RunCall>& runs() const { return runs_; }
  [[nodiscard]] int finished() const { return finished_; }
  [[nodiscard]] int open_handles() const {
    return static_cast<int>(handles_.size());
  }
  // Number of write calls made, to see how output is buffered.
  [[nodiscard]] int writes() const { return writes_; }
  // Turns taken so far, and whether one is held now (and the lock folders
  // it made, as full names). A lock folder that stands already is another
  // run's turn: on this host, where one program runs, it is never given
  // back, so the take is refused at once as when a wait has run out.
  [[nodiscard]] int turns_taken() const { return turns_taken_; }
  [[nodiscard]] bool turn_held() const { return !turn_files_.empty(); }
  [[nodiscard]] const std::vector<std::string>& turn_files() const {
    return turn_files_;
  }
  // True while a rewrite is guarded (between `begin_rewrite` and its end).
  [[nodiscard]] bool rewrite_guarded() const { return rewrite_.has_value(); }

  // ---- Host.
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
  Result<Handle> create_replacement(std::string_view path) override;
  Fault copy_rest(Handle from, Handle to) override;
  bool begin_rewrite(Handle copy, Handle target,
                     std::string_view mark) override;
  void end_rewrite() override;
  char current_drive() override { return 'C'; }
  Result<std::string> current_directory(char drive) override;
  Fault make_directory(std::string_view name) override;
  Fault remove_directory(std::string_view name) override;
  Fault change_directory(std::string_view name) override;
  Result<std::unique_ptr<Turn>> take_turn(
      std::string_view lock_name, std::span<const std::string> beside) override;
  DateTime now() override { return clock_; }
  std::vector<std::string> environment() override { return env_; }
  Fault run_program(std::string_view path, std::string_view tail) override;
  std::optional<std::string> command_line_name(std::string_view name) override {
    return on_command_line_name ? on_command_line_name(name)
                                : std::string(name);
  }
  // Only a sharing or lock violation injected into opens for reading keeps
  // the interpreter from a file here.
  Fault copy_source_fault(std::string_view path) override;
  Fault make_ordinary(std::string_view path) override;
  Screen& screen() override { return screen_; }
  bool stdout_is_console() override { return stdout_console_; }
  void write_stdout(std::string_view bytes) override { stdout_.append(bytes); }
  bool stdin_is_console() override { return stdin_console_; }
  std::optional<std::string> poll_key() override;
  std::optional<std::uint8_t> read_stdin_byte() override;
  void discard_keys() override {
    keys_ = std::move(late_keys_);
    late_keys_.clear();
  }
  void pause_briefly() override {}
  void finish() override {
    put_back_rewrite();
    ++finished_;
  }
  // Thrown by `end_now`, which cannot end a test: the program's frame
  // takes it as the end.
  struct EndedNow {};
  [[noreturn]] void end_now(std::string_view last_words) override {
    put_back_rewrite();
    ++ended_now_;
    write_stdout(last_words);
    throw EndedNow{};
  }
  [[nodiscard]] int ended_now() const { return ended_now_; }

 private:
  struct FileData {
    std::string bytes;
    bool read_only = false;
    bool others = false;
  };
  struct OpenFile {
    std::string path;
    std::size_t pos = 0;
    OpenMode mode = OpenMode::kRead;
    bool device = false;
    bool at_end = false;  // every write lands at the end of the file
  };
  class HeldTurn;

  [[nodiscard]] std::optional<Fault> injected(
      Call call, const std::string& path,
      std::optional<OpenMode> mode = {}) const;
  // A DOS name as components from the root: drive, current directory, "."
  // and ".." done (".." above the root is path not found), each component
  // as given.
  [[nodiscard]] Result<std::vector<std::string>> dos_parts(
      std::string_view name) const;
  // The entry the first count components name, as the host holds it
  // ("C:\DIR\name"): each component is the entry it finds by the DOS name
  // rules, or, when it finds none, the name a new entry would get.
  [[nodiscard]] std::string stored_path(const std::vector<std::string>& parts,
                                        std::size_t count) const;
  // The entry of a directory that a DOS name component finds.
  [[nodiscard]] std::optional<std::string> entry_in(
      const std::string& dir, const std::string& part) const;
  // The names of the files and directories directly in a directory.
  [[nodiscard]] std::vector<std::string> children(const std::string& dir) const;
  // A DOS name as the entry it names: "C:\DIR\NAME".
  [[nodiscard]] Result<std::string> resolve(std::string_view name) const;
  // The name resolved for a call on it, or the fault of the name, or the
  // one injected for the call.
  [[nodiscard]] Result<std::string> resolve_for(
      Call call, std::string_view name,
      std::optional<OpenMode> mode = {}) const;
  [[nodiscard]] static std::string parent_of(const std::string& full);
  [[nodiscard]] bool is_dir(const std::string& full) const;
  // Why a file (or, with device, the NUL device) cannot stand under this
  // name: its directory is missing (3) or the name is a directory (5); ok
  // otherwise.
  [[nodiscard]] Fault file_place(const std::string& full,
                                 bool device = false) const;
  // True when a handle is open on the file: it is not opened for writing
  // again, as that would change what is being read.
  [[nodiscard]] bool held_open(const std::string& full) const;
  // One more directory entry is used: directory full (82) when none is left.
  Fault take_entry();
  // Throws away the bytes of a replacement that was not given its name.
  void drop_replacement(Handle h);
  // The old text of a guarded rewrite put back, as the disk allows (its
  // free room, a write-protected disk, faults injected into writes of the
  // target), and the mark deleted when it is.
  void put_back_rewrite();

  std::string tail_;
  std::map<std::string, FileData> files_;
  std::map<std::string, bool> dirs_;
  std::map<Handle, OpenFile> handles_;
  // Replacements: the full name each is to take when complete. Its bytes
  // wait under the handle's path, a name that no directory holds.
  std::map<Handle, std::string> replaces_;
  Handle next_handle_ = 5;
  // The current directory of C: as the host holds it, without the drive.
  std::string cwd_;
  DateTime clock_;
  std::vector<std::string> env_;
  bool stdout_console_ = true;
  bool stdin_console_ = true;
  std::string stdin_;
  std::size_t stdin_pos_ = 0;
  std::deque<std::string> keys_;
  std::deque<std::string> late_keys_;
  std::size_t disk_free_ = static_cast<std::size_t>(1) << 40U;
  std::optional<std::size_t> entries_free_;
  bool write_protected_ = false;
  struct Injected {
    Call call;
    Fault fault;
    std::string path;
    std::optional<OpenMode> mode;  // opens only: none means every mode
  };
  std::vector<Injected> faults_;
  std::string stdout_;
  MemoryScreen screen_;
  std::vector<RunCall> runs_;
  int finished_ = 0;
  int writes_ = 0;
  int turns_taken_ = 0;
  int ended_now_ = 0;
  std::vector<std::string> turn_files_;
  struct GuardedRewrite {
    std::string copy;
    std::string target;
    std::string mark;
  };
  std::optional<GuardedRewrite> rewrite_;
};

}  // namespace host

#endif  // HOST_MEMORY_HOST_H_
