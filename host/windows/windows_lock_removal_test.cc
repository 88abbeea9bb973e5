// The removal of a lock folder's entries: tried again while it is refused
// or reported done with the entry still there, until nothing stands there.
#include "host/windows/windows_lock_removal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(WindowsLockRemoval, IsTriedAgainUntilNothingStandsThere) {
  const fs::path entry =
      fs::temp_directory_path() /
      ("LR" + std::to_string(::GetCurrentProcessId() & 0xFFFFU));
  struct Case {
    const char* what;
    bool there;                 // the entry stands at the start
    std::vector<BOOL> answers;  // what each removal reports
    int goes_at;                // the call that really removes it (1-based)
    int calls;
  };
  const std::vector<Case> cases = {
      {"refused twice, then done", true, {FALSE, FALSE, TRUE}, 3, 3},
      {"reported done while it stays, then gone", true, {TRUE, TRUE}, 2, 2},
      {"already gone", false, {FALSE}, 0, 1},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(entry, ignored);
    if (c.there) {
      fs::create_directory(entry);
    }
    int calls = 0;
    remove_in_time(entry.wstring(), [&] {
      const BOOL answer = c.answers.at(static_cast<std::size_t>(calls));
      if (++calls == c.goes_at) {
        fs::remove(entry);
      }
      ::SetLastError(answer != FALSE ? 0 : ERROR_SHARING_VIOLATION);
      return answer;
    });
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_FALSE(fs::exists(entry)) << c.what;
  }
}

}  // namespace
}  // namespace host
