// The removal of a lock folder's entries: tried again only while it is
// refused and the entry still stands, never once it has been done.
#include "host/windows/windows_lock_removal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(WindowsLockRemoval, IsDoneOnceAndTriedAgainOnlyWhileRefused) {
  // A name that stands throughout: after a removal that succeeded it can
  // only be another run's lock, made anew.
  const std::wstring standing = fs::temp_directory_path().wstring();
  const std::wstring gone = standing + L"\\no such lock folder";
  struct Case {
    const char* what;
    std::wstring path;
    std::vector<DWORD> answers;  // 0: the removal succeeds
    int calls;
  };
  const std::vector<Case> cases = {
      {"done at once, a new lock stands there", standing, {0, 0}, 1},
      {"refused while read, then done",
       standing,
       {ERROR_SHARING_VIOLATION, ERROR_DIR_NOT_EMPTY, 0, 0},
       3},
      {"already gone", standing, {ERROR_FILE_NOT_FOUND, 0}, 1},
      {"refused, yet nothing stands there", gone, {ERROR_ACCESS_DENIED, 0}, 1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    remove_in_time(c.path, [&] {
      const DWORD answer = c.answers.at(static_cast<std::size_t>(calls++));
      ::SetLastError(answer);
      return answer == 0 ? TRUE : FALSE;
    });
    EXPECT_EQ(calls, c.calls) << c.what;
  }
}

}  // namespace
}  // namespace host
