// Removing a lock folder's entries on Windows: a removal the file system
// refuses for a moment (a file another run reads just then, a folder not
// yet empty while its file goes) is tried again for a while, and one that
// has been done is never done again, since by then the name may be another
// run's lock, made anew where this one stood.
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
// entry at `path` until it succeeds or the entry has gone, for two seconds
// at most.
template <class Removal>
void remove_in_time(const std::wstring& path, Removal removal) {
  constexpr int kTries = 400;
  constexpr DWORD kPauseMs = 5;
  for (int i = 0; i < kTries; ++i) {
    if (removal() != 0) {
      return;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        nothing_at(path)) {
      return;
    }
    ::Sleep(kPauseMs);
  }
}

}  // namespace host

#endif  // HOST_WINDOWS_LOCK_REMOVAL_H_
