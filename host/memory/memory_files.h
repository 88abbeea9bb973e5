// The open files of the in-memory host: the handles a program holds and the
// DOS calls that open, make, read, write, move in and close a file.
#ifndef HOST_MEMORY_MEMORY_FILES_H_
#define HOST_MEMORY_MEMORY_FILES_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"
#include "host/memory/memory_disk.h"
#include "host/memory/memory_faults.h"
#include "host/memory/memory_names.h"

namespace host {

// A file open on a handle: the entry it was opened on, the position in it
// and the mode. On the NUL device a read finds the end and a write keeps
// nothing.
struct OpenFile {
  std::string path;
  std::size_t pos = 0;
  OpenMode mode = OpenMode::kRead;
  bool device = false;
  bool at_end = false;  // every write lands at the end of the file
};

// The handle table, numbered from 5 as DOS gives a program's first own
// handle after the five standard ones. A handle reads and writes the bytes
// of its entry on the disk as they are at that moment, so two handles on
// one file see each other's writes. A file held open is not opened for
// writing again (access denied), as that would change what is being read.
// A write beyond the room left on the disk is short; every call asks the
// fault plan first, with the name the handle was opened on.
class MemoryFiles {
 public:
  MemoryFiles(MemoryDisk& disk, const MemoryNames& names,
              const FaultPlan& faults)
      : disk_(disk), names_(names), faults_(faults) {}

  Result<Handle> open_file(std::string_view path, OpenMode mode);
  Result<Handle> create_file(std::string_view path);
  Result<Handle> open_or_create_file(std::string_view path);
  Result<std::size_t> read(Handle h, std::span<std::uint8_t> buf);
  Result<std::size_t> write(Handle h, std::span<const std::uint8_t> buf);
  Result<std::int64_t> seek(Handle h, std::int64_t offset, Whence whence);
  Fault append_writes(Handle h);
  Fault truncate(Handle h);
  Fault close(Handle h);
  [[nodiscard]] bool is_device(Handle h) const;

  // True when a handle is open on the file.
  [[nodiscard]] bool held_open(const std::string& full) const;
  // The file open on a handle, or nullptr.
  [[nodiscard]] const OpenFile* find(Handle h) const;
  // A handle number taken, for a file entered under it later.
  Handle reserve_handle() { return next_handle_++; }
  void enter(Handle h, OpenFile file) { handles_[h] = std::move(file); }
  // Drops a handle: no fault is asked for, nothing on the disk changes.
  void forget(Handle h) { handles_.erase(h); }

  [[nodiscard]] int open_handles() const {
    return static_cast<int>(handles_.size());
  }
  // Number of write calls made, to see how output is buffered.
  [[nodiscard]] int writes() const { return writes_; }

 private:
  MemoryDisk& disk_;
  const MemoryNames& names_;
  const FaultPlan& faults_;
  std::map<Handle, OpenFile> handles_;
  Handle next_handle_ = 5;
  int writes_ = 0;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_FILES_H_
