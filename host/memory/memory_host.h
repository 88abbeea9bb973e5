// The in-memory host: the DOS machine that the unit tests, fuzzers and
// benchmarks run the programs on, whole in memory, with every answer of the
// operating system in the test's hands. No program links it.
#ifndef HOST_MEMORY_MEMORY_HOST_H_
#define HOST_MEMORY_MEMORY_HOST_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/memory/memory_console.h"
#include "host/memory/memory_directory_locks.h"
#include "host/memory/memory_disk.h"
#include "host/memory/memory_entries.h"
#include "host/memory/memory_faults.h"
#include "host/memory/memory_files.h"
#include "host/memory/memory_names.h"
#include "host/memory/memory_rewrite_guard.h"
#include "host/memory/memory_screen.h"

namespace host {

// One drive C: in memory (MemoryDisk, its names found as DOS finds them by
// MemoryNames), the files a program opens on it (MemoryFiles), the calls on
// its directory entries (MemoryEntries), lock folders for turns
// (MemoryDirectoryLocks), the guarded rewrite (MemoryRewriteGuard), the screen,
// keys and standard streams (MemoryConsole), and the faults a test plans for
// any of the calls (FaultPlan). The host itself holds what a test sets for a
// run (command tail, clock, environment, what a started program does) and
// counts what the run did; its Host calls hand on to the part that models
// them. A test sets the world up before the run and reads it afterwards
// through the calls below, by DOS full names ("C:\WORK\A.TXT") or by the
// names the host holds entries under.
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
    return disk_.is_dir(stored);
  }
  // The bytes of a file, or nothing when it does not exist.
  [[nodiscard]] std::optional<std::string> file(
      const std::string& full_name) const;
  [[nodiscard]] bool has_directory(const std::string& full_name) const;
  // Names of all files, for checking that nothing else was made.
  [[nodiscard]] std::vector<std::string> file_names() const {
    return disk_.file_names();
  }
  // The names of the files and directories in a directory, sorted.
  [[nodiscard]] std::vector<std::string> names_in(
      const std::string& full_name) const;
  // The current directory of C: without drive and leading backslash (made
  // when missing).
  void set_current(std::string_view dir);
  [[nodiscard]] const std::string& current() const { return disk_.current(); }
  void set_clock(DateTime t) { clock_ = t; }
  void set_environment(std::vector<std::string> env) { env_ = std::move(env); }
  void set_redirected(bool out, bool in) { console_.set_redirected(out, in); }
  void set_stdin(std::string bytes) { console_.set_stdin(std::move(bytes)); }
  void queue_key(std::string key) { console_.queue_key(std::move(key)); }
  // A key pressed only after the program threw away the keys typed ahead:
  // it becomes readable at the next `discard_keys`.
  void queue_late_key(std::string key) {
    console_.queue_late_key(std::move(key));
  }
  // Bytes free on the disk; a write beyond them is short. Default: plenty.
  void set_disk_free(std::size_t bytes) { disk_.set_bytes_free(bytes); }
  // Room for this many more entries (files and directories); a creation
  // beyond them is refused as directory full. Default: no limit.
  void set_entries_free(std::size_t entries) {
    disk_.set_entries_free(entries);
  }
  // A write-protected disk: every change of it is refused with that
  // critical error; reading goes on.
  void set_write_protected(bool on) { disk_.set_write_protected(on); }
  // Gives an existing file the read-only attribute, or takes it away.
  void set_read_only(const std::string& full_name, bool on = true);
  // Makes an existing file another user's.
  void set_others(const std::string& full_name) { disk_.set_others(full_name); }
  // Makes every call of a kind fail with a fault; with a path, only calls
  // on that full name (or directory name) fail.
  void fail(Call call, Fault fault, std::string_view path = {}) {
    faults_.fail(call, fault, path);
  }
  // As `fail` for opens, but only for opens in one mode.
  void fail_open(OpenMode mode, Fault fault, std::string_view path = {}) {
    faults_.fail_open(mode, fault, path);
  }
  void clear_faults() { faults_.clear(); }
  // What a started program does; by default it is not found (code 2).
  std::function<Fault(std::string_view path, std::string_view tail)> on_run;
  // How a file name is written into a command; by default unchanged.
  std::function<std::optional<std::string>(std::string_view name)>
      on_command_line_name;

  // ---- Test side: what happened.
  [[nodiscard]] const std::string& output() const { return console_.output(); }
  [[nodiscard]] MemoryScreen& memory_screen() { return console_.screen(); }
  struct RunCall {
    std::string path;
    std::string tail;
  };
  [[nodiscard]] const std::vector<RunCall>& runs() const { return runs_; }
  [[nodiscard]] int finished() const { return finished_; }
  [[nodiscard]] int open_handles() const { return files_.open_handles(); }
  // Number of write calls made, to see how output is buffered.
  [[nodiscard]] int writes() const { return files_.writes(); }
  // Turns taken so far, and whether one is held now (and the lock folders
  // it made, as full names).
  [[nodiscard]] int turns_taken() const { return turns_.turns_taken(); }
  [[nodiscard]] bool turn_held() const { return turns_.turn_held(); }
  [[nodiscard]] const std::vector<std::string>& turn_files() const {
    return turns_.turn_files();
  }
  // True while a rewrite is guarded (between `begin_rewrite` and its end).
  [[nodiscard]] bool rewrite_guarded() const { return rewrite_.guarded(); }

  // ---- Host.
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
  Result<std::size_t> read(Handle h, std::span<std::uint8_t> buf) override {
    return files_.read(h, buf);
  }
  Result<std::size_t> write(Handle h,
                            std::span<const std::uint8_t> buf) override {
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
    return entries_.delete_file(path);
  }
  Result<std::vector<std::string>> find_files(
      std::string_view pattern) override {
    return entries_.find_files(pattern);
  }
  Result<Attributes> attributes(std::string_view path) override {
    return entries_.attributes(path);
  }
  Result<Handle> create_replacement(std::string_view path) override;
  Fault copy_rest(Handle from, Handle to) override;
  bool begin_rewrite(Handle copy, Handle target,
                     std::string_view mark) override {
    return rewrite_.begin(copy, target, mark);
  }
  void end_rewrite() override { rewrite_.end(); }
  char current_drive() override { return 'C'; }
  Result<std::string> current_directory(char drive) override {
    return entries_.current_directory(drive);
  }
  Fault make_directory(std::string_view name) override {
    return entries_.make_directory(name);
  }
  Fault remove_directory(std::string_view name) override {
    return entries_.remove_directory(name);
  }
  Fault change_directory(std::string_view name) override {
    return entries_.change_directory(name);
  }
  Result<std::unique_ptr<DirectoryLock>> lock_directories(
      std::string_view lock_name,
      std::span<const std::string> beside) override {
    return turns_.lock_directories(lock_name, beside);
  }
  DateTime now() override { return clock_; }
  std::vector<std::string> environment() override { return env_; }
  Fault run_child_program(std::string_view path,
                          std::string_view tail) override;
  std::optional<std::string> command_line_name(std::string_view name) override {
    return on_command_line_name ? on_command_line_name(name)
                                : std::string(name);
  }
  // Only a sharing or lock violation injected into opens for reading keeps
  // the interpreter from a file here.
  Fault copy_source_fault(std::string_view path) override;
  Fault make_ordinary(std::string_view path) override {
    return entries_.make_ordinary(path);
  }
  Screen& screen() override { return console_.screen(); }
  bool stdout_is_console() override { return console_.stdout_is_console(); }
  void write_stdout(std::string_view bytes) override {
    console_.write_stdout(bytes);
  }
  bool stdin_is_console() override { return console_.stdin_is_console(); }
  std::optional<std::string> poll_key() override { return console_.poll_key(); }
  std::optional<std::uint8_t> read_stdin_byte() override {
    return console_.read_stdin_byte();
  }
  void discard_keys() override { console_.discard_keys(); }
  void pause_briefly() override {}
  void finish() override {
    rewrite_.put_back();
    ++finished_;
  }
  // Thrown by `end_now`, which cannot end a test: the program's frame
  // takes it as the end.
  struct EndedNow {};
  [[noreturn]] void end_now(std::string_view last_words) override {
    rewrite_.put_back();
    ++ended_now_;
    write_stdout(last_words);
    throw EndedNow{};
  }
  [[nodiscard]] int ended_now() const { return ended_now_; }

 private:
  // Throws away the bytes of a replacement that was not given its name.
  void drop_replacement(Handle h);

  MemoryDisk disk_;
  MemoryNames names_{disk_};
  FaultPlan faults_;
  MemoryFiles files_{disk_, names_, faults_};
  MemoryEntries entries_{disk_, names_, faults_};
  MemoryDirectoryLocks turns_{disk_, names_};
  MemoryRewriteGuard rewrite_{disk_, names_, files_, entries_, faults_};
  MemoryConsole console_;
  std::string tail_;
  // Replacements: the full name each is to take when complete. Its bytes
  // wait under the handle's path, a name that no directory holds.
  std::map<Handle, std::string> replaces_;
  DateTime clock_;
  std::vector<std::string> env_;
  std::vector<RunCall> runs_;
  int finished_ = 0;
  int ended_now_ = 0;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_HOST_H_
