// The turns a Windows program holds: lock folders made in the directories
// concerned, each with a file naming its holder that goes with the program
// however it ends, renewed while held for the runs of other machines that
// judge a lock by whether it changes.
#ifndef HOST_WINDOWS_WINDOWS_DIRECTORY_LOCKS_H_
#define HOST_WINDOWS_WINDOWS_DIRECTORY_LOCKS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

class WindowsDirectoryLocks {
 public:
  WindowsDirectoryLocks();
  WindowsDirectoryLocks(const WindowsDirectoryLocks&) = delete;
  WindowsDirectoryLocks& operator=(const WindowsDirectoryLocks&) = delete;
  ~WindowsDirectoryLocks();

  // Takes the lock folder `lock_name` in each of the directories `dirs` (full
  // wide paths; each once, however it is named). 33 when the wait ran out.
  Result<std::unique_ptr<DirectoryLock>> take(
      const std::vector<std::wstring>& dirs, std::wstring_view lock_name);
  // Rewrites the held lock folders when that is due.
  void renew();
  [[nodiscard]] bool holding() const;
  void release_all();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace host

#endif  // HOST_WINDOWS_WINDOWS_DIRECTORY_LOCKS_H_
