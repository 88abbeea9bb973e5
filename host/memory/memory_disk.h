// The disk of the in-memory host: drive C: as a tree of directory entries
// under the names the host holds them by, the room left on it, and its
// current directory.
#ifndef HOST_MEMORY_MEMORY_DISK_H_
#define HOST_MEMORY_MEMORY_DISK_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// A file on the disk: its bytes and its attributes.
struct FileData {
  std::string bytes;
  bool read_only = false;
  // Another user's file, as on a system that has users.
  bool others = false;
};

// Drive C:, the only drive there is. An entry is known by its full name as
// the host holds it, "C:\" and the components joined by backslashes
// ("C:\WORK\report.text"): the DOS calls make their entries under 8.3 names,
// but a test may plant entries under any name, as a real disk may hold them
// (see MemoryNames for how DOS names find them). The root always stands.
//
// The room models a small or full disk: bytes free (a write beyond them is
// short), directory entries free (a creation beyond them is directory full,
// code 82), and write protection (every change refused with that critical
// error, reading going on). By default the disk is writable and its room
// has no end that a test would reach.
class MemoryDisk {
 public:
  MemoryDisk();

  // ---- Entries, by the full names the host holds them under.
  // The file with this very name, or nullptr.
  [[nodiscard]] FileData* find_file(const std::string& full);
  [[nodiscard]] const FileData* find_file(const std::string& full) const;
  // The file with this name, made empty when there is none.
  FileData& file_at(const std::string& full) { return files_[full]; }
  [[nodiscard]] bool has_file(const std::string& full) const {
    return files_.contains(full);
  }
  void erase_file(const std::string& full) { files_.erase(full); }
  [[nodiscard]] bool is_dir(const std::string& full) const {
    return dirs_.contains(full);
  }
  void add_dir(const std::string& full) { dirs_[full] = true; }
  void erase_dir(const std::string& full) { dirs_.erase(full); }
  // A directory and every directory above it that is missing.
  void add_dir_and_parents(const std::string& full);
  // Makes an existing file another user's.
  void set_others(const std::string& full) { files_.at(full).others = true; }
  // The names of the files and directories directly in a directory.
  [[nodiscard]] std::vector<std::string> children(const std::string& dir) const;
  // True when a file or directory stands anywhere below a directory.
  [[nodiscard]] bool holds_anything(const std::string& dir) const;
  // Full names of all files, for checking that nothing else was made.
  [[nodiscard]] std::vector<std::string> file_names() const;

  // The directory a full name is in ("C:\" for one in the root).
  [[nodiscard]] static std::string parent_of(const std::string& full);
  // The last component of a full name.
  [[nodiscard]] static std::string last_component(const std::string& full);
  // Why a file (or, with device, the NUL device) cannot stand under this
  // name: its directory is missing (3) or the name is a directory (5); ok
  // otherwise.
  [[nodiscard]] Fault file_place(const std::string& full,
                                 bool device = false) const;

  // ---- The current directory, as the host holds it: without the drive
  // and the leading backslash, "" for the root.
  [[nodiscard]] const std::string& current() const { return cwd_; }
  void set_current(std::string stored) { cwd_ = std::move(stored); }

  // ---- Room.
  void set_bytes_free(std::size_t bytes) { bytes_free_ = bytes; }
  [[nodiscard]] std::size_t bytes_free() const { return bytes_free_; }
  void free_bytes(std::size_t n) { bytes_free_ += n; }
  void use_bytes(std::size_t n) { bytes_free_ -= n; }
  void set_entries_free(std::size_t entries) { entries_free_ = entries; }
  // True when no directory entry is left.
  [[nodiscard]] bool entries_used_up() const {
    return entries_free_ && *entries_free_ == 0;
  }
  // One more directory entry is used: directory full (82) when none is left.
  Fault take_entry();
  // A directory entry is free again (a file deleted, a directory removed).
  void give_back_entry();
  void set_write_protected(bool on) { write_protected_ = on; }
  [[nodiscard]] bool write_protected() const { return write_protected_; }

 private:
  std::map<std::string, FileData> files_;
  std::map<std::string, bool> dirs_;
  std::string cwd_;
  std::size_t bytes_free_ = static_cast<std::size_t>(1) << 40U;
  std::optional<std::size_t> entries_free_;
  bool write_protected_ = false;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_DISK_H_
