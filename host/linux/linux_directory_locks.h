// The turns a Linux program holds: lock folders made in the directories
// concerned, renewed while held, removed when the turn is given
// back, when the program ends and when a terminating signal ends it.
#ifndef HOST_LINUX_LINUX_DIRECTORY_LOCKS_H_
#define HOST_LINUX_LINUX_DIRECTORY_LOCKS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

class LinuxDirectoryLocks {
 public:
  LinuxDirectoryLocks();
  LinuxDirectoryLocks(const LinuxDirectoryLocks&) = delete;
  LinuxDirectoryLocks& operator=(const LinuxDirectoryLocks&) = delete;
  ~LinuxDirectoryLocks();

  // Takes the lock folder `lock_name` in each of the host directories `dirs`
  // (each once, however it is named). 33 when the wait ran out.
  Result<std::unique_ptr<DirectoryLock>> take(
      const std::vector<std::string>& dirs, std::string_view lock_name);
  // Rewrites the held lock folders when that is due; cheap otherwise, so it
  // is called from the host's calls that may take long.
  void renew();
  // True while a turn is held.
  [[nodiscard]] bool holding() const;
  // Every lock folder removed (the program ends).
  void release_all();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace host

#endif  // HOST_LINUX_LINUX_DIRECTORY_LOCKS_H_
