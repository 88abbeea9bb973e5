// Putting a rewritten file's old text back on Windows: the copy's bytes
// written over the target from its start and the target cut where they
// end, through handles and a buffer taken before the rewrite began, under
// one lock, so that the program's end and the console's control handler
// never do it both.
#include "host/windows/windows_rewrite_guard.h"

#include <array>
#include <cstddef>

namespace host::windows_rewrite_guard {

namespace {

struct GuardedRewrite {
  SRWLOCK lock = SRWLOCK_INIT;
  bool armed = false;
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE target = INVALID_HANDLE_VALUE;
  HANDLE main_thread = nullptr;
  bool disk = false;  // a device keeps no text to put back
  std::wstring mark;
  std::array<char, std::size_t{64} * 1024> buffer{};
};
GuardedRewrite g_state;  // NOLINT: reached from the console's control handler

bool move_to(HANDLE h, LONGLONG at) {
  LARGE_INTEGER to{};
  to.QuadPart = at;
  return ::SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

// Writes all of n bytes; false when the target takes no more.
bool write_all(HANDLE h, const char* bytes, DWORD n) {
  DWORD done = 0;
  while (done < n) {
    DWORD wrote = 0;
    if (::WriteFile(h, bytes + done, n - done, &wrote, nullptr) == 0 ||
        wrote == 0) {
      return false;
    }
    done += wrote;
  }
  return true;
}

// With the lock held: the copy's bytes over the target, the target cut
// where they end (a cut refused that left the file at that length has
// happened all the same), the mark deleted once that is done.
void put_back() {
  if (!g_state.disk) {
    ::DeleteFileW(g_state.mark.c_str());
    return;
  }
  LONGLONG at = 0;
  bool whole = move_to(g_state.copy, 0) && move_to(g_state.target, 0);
  while (whole) {
    DWORD n = 0;
    if (::ReadFile(g_state.copy, g_state.buffer.data(),
                   static_cast<DWORD>(g_state.buffer.size()), &n,
                   nullptr) == 0) {
      whole = false;
      break;
    }
    if (n == 0) {
      break;
    }
    whole = write_all(g_state.target, g_state.buffer.data(), n);
    at += n;
  }
  if (whole && ::SetEndOfFile(g_state.target) == 0) {
    LARGE_INTEGER size{};
    whole = ::GetFileSizeEx(g_state.target, &size) != 0 && size.QuadPart == at;
  }
  if (whole) {
    ::DeleteFileW(g_state.mark.c_str());
  }
}

// With the lock held.
void disarm() {
  g_state.armed = false;
  for (HANDLE* h : {&g_state.copy, &g_state.target, &g_state.main_thread}) {
    if (*h != nullptr && *h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(*h);
    }
    *h = h == &g_state.main_thread ? nullptr : INVALID_HANDLE_VALUE;
  }
}

HANDLE duplicate(HANDLE h) {
  HANDLE out = nullptr;
  HANDLE self = ::GetCurrentProcess();
  if (::DuplicateHandle(self, h, self, &out, 0, FALSE, DUPLICATE_SAME_ACCESS) ==
      0) {
    return nullptr;
  }
  return out;
}

}  // namespace

bool arm(HANDLE copy, HANDLE target, const std::wstring& mark) {
  ::AcquireSRWLockExclusive(&g_state.lock);
  disarm();
  g_state.mark = mark;
  g_state.copy = duplicate(copy);
  g_state.target = duplicate(target);
  g_state.main_thread = duplicate(::GetCurrentThread());
  g_state.armed = g_state.copy != nullptr && g_state.target != nullptr &&
                  g_state.main_thread != nullptr;
  g_state.disk =
      g_state.armed && ::GetFileType(g_state.target) == FILE_TYPE_DISK;
  if (!g_state.armed) {
    disarm();
  }
  const bool armed = g_state.armed;
  ::ReleaseSRWLockExclusive(&g_state.lock);
  return armed;
}

void finish_rewrite() {
  ::AcquireSRWLockExclusive(&g_state.lock);
  if (g_state.armed) {
    disarm();
    ::DeleteFileW(g_state.mark.c_str());
  }
  ::ReleaseSRWLockExclusive(&g_state.lock);
}

void put_back_now() {
  ::AcquireSRWLockExclusive(&g_state.lock);
  if (g_state.armed) {
    put_back();
    disarm();
  }
  ::ReleaseSRWLockExclusive(&g_state.lock);
}

void put_back_on_event() {
  ::AcquireSRWLockExclusive(&g_state.lock);
  if (g_state.armed) {
    ::SuspendThread(g_state.main_thread);
    put_back();
    disarm();
  }
  ::ReleaseSRWLockExclusive(&g_state.lock);
}

}  // namespace host::windows_rewrite_guard
