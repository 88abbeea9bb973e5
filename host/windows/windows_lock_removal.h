// Removing a lock folder's entries on Windows: a removal the file system
// refuses for a moment (a file another run reads just then, a folder not
// yet empty while its file goes), or reports done while the entry stays
// (some network mounts), is tried again for a while, until nothing stands
// there.
#ifndef HOST_WINDOWS_LOCK_REMOVAL_H_
#define HOST_WINDOWS_LOCK_REMOVAL_H_

#include <windows.h>

#include <string>

namespace host {

// Whether nothing stands at `path` any more.
inline bool nothing_at(const std::wstring& path) {
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Runs `removal` (a Win32 call that returns nonzero on success) on the
// entry at `path` until the entry has gone, for two seconds at most: a
// removal through some network mounts is reported done while the entry
// stays for as long as another program has it open. (A lock folder made
// anew meanwhile by another run is never the worse for it: its maker makes
// its holder file new, and takes no turn from a folder that went.)
template <class Removal>
void remove_in_time(const std::wstring& path, Removal removal) {
  constexpr int kTries = 400;
  constexpr DWORD kPauseMs = 5;
  for (int i = 0; i < kTries; ++i) {
    (void)removal();
    if (nothing_at(path)) {
      return;
    }
    ::Sleep(kPauseMs);
  }
}

}  // namespace host

#endif  // HOST_WINDOWS_LOCK_REMOVAL_H_
