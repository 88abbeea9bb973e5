// The turns of the in-memory host: lock folders made beside the files a
// program is to change, standing while the turn is held.
#ifndef HOST_MEMORY_MEMORY_DIRECTORY_LOCKS_H_
#define HOST_MEMORY_MEMORY_DIRECTORY_LOCKS_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/memory/memory_disk.h"
#include "host/memory/memory_names.h"

namespace host {

// A turn is a directory named `lock_name` made in the directory of each
// file it is taken beside (each directory once; one that is missing is left
// out), and removed when the turn is given back. A lock folder that stands
// already is another run's turn: here, where one program runs, it is never
// given back, so the take is refused at once (33), as when a real wait has
// run out. A second turn while one is held is refused alike.
class MemoryDirectoryLocks {
 public:
  MemoryDirectoryLocks(MemoryDisk& disk, const MemoryNames& names)
      : disk_(disk), names_(names) {}

  Result<std::unique_ptr<DirectoryLock>> lock_directories(
      std::string_view lock_name, std::span<const std::string> beside);

  [[nodiscard]] int turns_taken() const { return turns_taken_; }
  [[nodiscard]] bool turn_held() const { return !turn_files_.empty(); }
  // The lock folders of the turn held, as full names.
  [[nodiscard]] const std::vector<std::string>& turn_files() const {
    return turn_files_;
  }

 private:
  class HeldDirectoryLock;

  MemoryDisk& disk_;
  const MemoryNames& names_;
  int turns_taken_ = 0;
  std::vector<std::string> turn_files_;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_DIRECTORY_LOCKS_H_
