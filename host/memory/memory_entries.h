// The DOS calls of the in-memory host that work on directory entries by
// name rather than through a handle: deleting a file, finding files, the
// attributes of an entry, and making, removing and changing directories.
#ifndef HOST_MEMORY_MEMORY_ENTRIES_H_
#define HOST_MEMORY_MEMORY_ENTRIES_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/memory/memory_disk.h"
#include "host/memory/memory_faults.h"
#include "host/memory/memory_names.h"

namespace host {

// Each call finds its entry by the DOS name rules (MemoryNames), asks the
// fault plan, and then refuses as DOS does: a missing directory on the way
// is path not found (3), a read-only file or a directory that is not empty
// is access denied (5), a write-protected disk refuses every change. New
// entries take a directory entry from the disk's room; a name the 8.3
// rules refuse is never made. A directory listing shows only the files that
// have an 8.3 name, under that name.
class MemoryEntries {
 public:
  MemoryEntries(MemoryDisk& disk, const MemoryNames& names,
                const FaultPlan& faults)
      : disk_(disk), names_(names), faults_(faults) {}

  Fault delete_file(std::string_view path);
  Result<std::vector<std::string>> find_files(std::string_view pattern);
  Result<Attributes> attributes(std::string_view path);
  Fault make_ordinary(std::string_view path);
  Result<std::string> current_directory(char drive);
  Fault make_directory(std::string_view name);
  Fault remove_directory(std::string_view name);
  Fault change_directory(std::string_view name);

 private:
  MemoryDisk& disk_;
  const MemoryNames& names_;
  const FaultPlan& faults_;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_ENTRIES_H_
