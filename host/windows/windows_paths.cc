// Win32 handles and wide paths: file identities, the forms of a path, and
// the parts of names.
#include "host/windows/windows_paths.h"

#include <cwctype>

#include "dos/name_bytes.h"

namespace host {

std::optional<FileId> id_of(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(h, &info) == 0) {
    return std::nullopt;
  }
  return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh,
                info.nFileIndexLow};
}

std::optional<FileId> id_of_path(const std::wstring& path) {
  const OwnedHandle h(::CreateFileW(path.c_str(), 0, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr));
  if (!h.valid()) {
    return std::nullopt;
  }
  return id_of(h.get());
}

std::wstring full_path_of(const std::wstring& name) {
  return wide_result([&name](wchar_t* buf, DWORD size) {
    return ::GetFullPathNameW(name.c_str(), size, buf, nullptr);
  });
}

std::wstring process_directory() {
  return wide_result([](wchar_t* buf, DWORD size) {
    return ::GetCurrentDirectoryW(size, buf);
  });
}

std::wstring short_path_of(const std::wstring& path) {
  std::wstring s = wide_result([&path](wchar_t* buf, DWORD size) {
    return ::GetShortPathNameW(path.c_str(), buf, size);
  });
  return s.empty() ? path : s;
}

std::wstring long_path_of(const std::wstring& path) {
  std::wstring s = wide_result([&path](wchar_t* buf, DWORD size) {
    return ::GetLongPathNameW(path.c_str(), buf, size);
  });
  return s.empty() ? path : s;
}

bool is_wide_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::string_view last_component(std::string_view name) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (dos::is_separator(name[i]) || (i == 1 && name[i] == ':')) {
      start = i + 1;
    }
  }
  return name.substr(start);
}

bool same_wide(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

wchar_t drive_of(std::wstring_view path) {
  if (path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0]) != 0) {
    return static_cast<wchar_t>(std::towupper(path[0]));
  }
  return 0;
}

}  // namespace host
