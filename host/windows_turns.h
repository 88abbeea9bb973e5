// The turns a Windows program holds: lock files made exclusively in the
// directories concerned, open with delete-on-close so that they go with the
// program however it ends, and renewed while held for the runs of other
// machines that judge a lock file by whether it changes.
#ifndef HOST_WINDOWS_TURNS_H_
#define HOST_WINDOWS_TURNS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

class WindowsTurns {
 public:
  WindowsTurns();
  WindowsTurns(const WindowsTurns&) = delete;
  WindowsTurns& operator=(const WindowsTurns&) = delete;
  ~WindowsTurns();

  // Takes the lock file `lock_name` in each of the directories `dirs` (full
  // wide paths; each once, however it is named). 33 when the wait ran out.
  Result<std::unique_ptr<Turn>> take(const std::vector<std::wstring>& dirs,
                                     std::wstring_view lock_name);
  // Rewrites the held lock files when that is due.
  void renew();
  [[nodiscard]] bool holding() const;
  void release_all();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace host

#endif  // HOST_WINDOWS_TURNS_H_
