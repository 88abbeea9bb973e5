// Win32 handles and wide paths as the Windows host uses them: a handle
// that closes itself, the identity of a file on its volume, the full, short
// and long forms of a path, and the parts of DOS and wide names.
#ifndef HOST_WINDOWS_PATHS_H_
#define HOST_WINDOWS_PATHS_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace host {

// Opens that let other programs read, write and delete as well, as DOS's
// compatibility mode did.
inline constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A Win32 handle that closes itself.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  OwnedHandle(OwnedHandle&& other) noexcept
      : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    std::swap(h_, other.h_);
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { (void)close(); }

  [[nodiscard]] HANDLE get() const { return h_; }
  [[nodiscard]] bool valid() const {
    return h_ != INVALID_HANDLE_VALUE && h_ != nullptr;
  }
  // Closes now; the Win32 error of a failed close, else 0.
  DWORD close() {
    if (!valid()) {
      return 0;
    }
    return ::CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != 0
               ? 0
               : ::GetLastError();
  }

 private:
  HANDLE h_;
};

// The identity of a file on its volume, to tell the same file under two
// names.
struct FileId {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const FileId&) const = default;
};

// The identity of the file open on a handle, or of the file or directory a
// path names; nothing when it cannot be had.
std::optional<FileId> id_of(HANDLE h);
std::optional<FileId> id_of_path(const std::wstring& path);

// A Win32 call that fills a buffer of wide characters and returns the
// length it needs or wrote, 0 on failure.
template <class Call>
std::wstring wide_result(Call call) {
  std::wstring out(MAX_PATH, L'\0');
  for (int tries = 0; tries < 4; ++tries) {
    const DWORD n = call(out.data(), static_cast<DWORD>(out.size()));
    if (n == 0) {
      return {};
    }
    if (n < out.size()) {
      out.resize(n);
      return out;
    }
    out.resize(n + 1);
  }
  return {};
}

// The full path of a name (relative names from the current directory of
// their drive); "" when it cannot be made.
std::wstring full_path_of(const std::wstring& name);
// The process's current directory.
std::wstring process_directory();
// The short and the long form of an existing path; the path itself when it
// has none.
std::wstring short_path_of(const std::wstring& path);
std::wstring long_path_of(const std::wstring& path);

bool is_wide_separator(wchar_t c);
// The last component of a DOS name (after its last separator, or after the
// drive's colon).
std::string_view last_component(std::string_view name);
// Case-blind equality of two wide paths, as the file system compares names.
bool same_wide(std::wstring_view a, std::wstring_view b);
// The drive letter of a full wide path ("C:\..."), upper case, or 0.
wchar_t drive_of(std::wstring_view path);

}  // namespace host

#endif  // HOST_WINDOWS_PATHS_H_
