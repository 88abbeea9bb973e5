// Drives and directories through the wide Win32 calls: a name's drive and
// its ".." parts judged as DOS judges them, the directory calls with DOS's
// refusals, and a folder's entries listed under their short names.
#include "host/windows/windows_directories.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <utility>

#include "dos/dos_names.h"
#include "host/windows/windows_faults.h"
#include "host/windows/windows_paths.h"
#include "host/windows/windows_text.h"

namespace host {

namespace {

// A directory call that found nothing where the directory should be: the
// path does not exist (DOS's 3, not 2).
Fault directory_fault(DWORD error) {
  return fault_from_win32(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND
                                                        : error);
}

}  // namespace

std::wstring WindowsDirectories::wide(std::string_view bytes) const {
  return wide_of(bytes, code_page_);
}

std::string WindowsDirectories::bytes(std::wstring_view w) const {
  return bytes_of(w, code_page_);
}

bool WindowsDirectories::drive_exists(wchar_t drive) {
  if (drive < L'A' || drive > L'Z') {
    return false;
  }
  const std::wstring root{drive, L':', L'\\'};
  return ::GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR;
}

Fault WindowsDirectories::name_fault(std::string_view name) const {
  std::string_view rest = name;
  wchar_t drive = drive_of(process_directory());
  if (name.size() >= 2 && name[1] == ':') {
    drive = static_cast<wchar_t>(std::towupper(
        static_cast<wint_t>(static_cast<unsigned char>(name[0]))));
    if (!drive_exists(drive)) {
      return Fault::Crit(Critical::kUnknownUnit);
    }
    rest.remove_prefix(2);
  }
  // How deep below the root the name starts: at the root, or in the
  // drive's current directory.
  int depth = 0;
  if (rest.empty() || !dos::is_separator(rest.front())) {
    const std::wstring cwd = drive_directory(drive);
    for (std::size_t i = 3; i <= cwd.size(); ++i) {
      if (i == cwd.size() || is_wide_separator(cwd[i])) {
        depth += is_wide_separator(cwd[i - 1]) ? 0 : 1;
      }
    }
  }
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !dos::is_separator(rest[end])) {
      ++end;
    }
    const std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      if (depth == 0) {
        return Fault::Code(kPathNotFound);
      }
      --depth;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return {};
}

Result<std::vector<std::string>> WindowsDirectories::find_files(
    std::string_view pattern) const {
  if (const Fault f = name_fault(pattern); !f.ok()) {
    return {{}, f};
  }
  const std::string_view wanted = last_component(pattern);
  const std::string_view dir =
      pattern.substr(0, pattern.size() - wanted.size());
  WIN32_FIND_DATAW data{};
  const std::wstring search = wide(dir) + L"*";
  HANDLE find = ::FindFirstFileW(search.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) {
      return {};
    }
    return {{}, directory_fault(error)};
  }
  std::vector<std::string> out;
  const std::string prefix(dir);
  constexpr DWORD kNotListed =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  do {
    if ((data.dwFileAttributes & kNotListed) != 0) {
      continue;
    }
    // The name DOS sees: the short name the file system gave the entry, or
    // its own name when that is an 8.3 name already.
    std::optional<std::string> dos;
    if (data.cAlternateFileName[0] != L'\0') {
      dos = dos::upper_ascii(bytes(data.cAlternateFileName));
    } else {
      const std::string own = bytes(data.cFileName);
      dos = dos::dos_name_of(own);
      if (dos && *dos != dos::upper_ascii(own)) {
        dos.reset();  // a long name without a short one: not visible
      }
    }
    if (dos && dos::wildcard_match(wanted, *dos)) {
      out.push_back(prefix + *dos);
    }
  } while (::FindNextFileW(find, &data) != 0);
  ::FindClose(find);
  std::sort(out.begin(), out.end());
  return {out, {}};
}

char WindowsDirectories::current_drive() const {
  // Below a network path the process has no current drive; DOS's default
  // drive is then C:, whose current directory cannot be read.
  const wchar_t drive = drive_of(process_directory());
  return drive != 0 ? static_cast<char>(drive) : 'C';
}

std::wstring WindowsDirectories::drive_directory(wchar_t drive) const {
  if (drive_of(process_directory()) == drive) {
    return process_directory();
  }
  // The current directory of another drive, as the command interpreter
  // keeps it (in the variable "=D:"), or its root; without a backslash at
  // its end, as the process's own.
  std::wstring dir = full_path_of(std::wstring{drive, L':'});
  while (dir.size() > 3 && is_wide_separator(dir.back())) {
    dir.pop_back();
  }
  return dir;
}

Result<std::string> WindowsDirectories::current_directory(char drive) const {
  const auto letter = static_cast<wchar_t>(
      std::towupper(static_cast<wint_t>(static_cast<unsigned char>(drive))));
  if (letter < L'A' || letter > L'Z') {
    return {{}, Fault::Crit(Critical::kUnknownUnit)};
  }
  const std::wstring root{letter, L':', L'\\'};
  if (::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) {
    return {{}, Fault::Crit(Critical::kUnknownUnit)};
  }
  // A current directory of no drive (a network path, which DOS has no name
  // for) cannot be reported as the current drive's.
  const bool current = static_cast<char>(letter) == current_drive();
  if (current && drive_of(process_directory()) == 0) {
    return {{}, Fault::Code(kPathNotFound)};
  }
  const std::wstring full = drive_directory(letter);
  if (full.size() < 3 || drive_of(full) != letter) {
    return {{}, Fault::Code(kPathNotFound)};
  }
  // As DOS shows it: the short names, upper case.
  std::string dos = dos::upper_ascii(bytes(short_path_of(full)));
  dos.erase(0, 3);
  while (!dos.empty() && dos::is_separator(dos.back())) {
    dos.pop_back();
  }
  return {dos, {}};
}

Fault WindowsDirectories::make_directory(std::string_view name) {
  if (const Fault f = name_fault(name); !f.ok()) {
    return f;
  }
  std::string_view trimmed = name;
  const std::size_t root_length =
      trimmed.size() >= 2 && trimmed[1] == ':' ? 3 : 1;
  while (trimmed.size() > root_length && dos::is_separator(trimmed.back())) {
    trimmed.remove_suffix(1);
  }
  if (trimmed.empty()) {
    return Fault::Code(kPathNotFound);
  }
  const std::string_view last = last_component(trimmed);
  if (last.empty() || last == "." || last == "..") {
    return Fault::Code(kAccessDenied);  // the root, or a directory that is
  }
  if (::GetFileAttributesW(wide(trimmed).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return Fault::Code(kAccessDenied);
  }
  // DOS stores the name upper-cased and cut to 8.3.
  const auto dos = dos::dos_name_of(last);
  if (!dos) {
    return Fault::Code(kPathNotFound);
  }
  const std::string parent(trimmed.substr(0, trimmed.size() - last.size()));
  if (::CreateDirectoryW(wide(parent + *dos).c_str(), nullptr) == 0) {
    const DWORD error = ::GetLastError();
    // The name is not taken (looked at above): a folder the user may not
    // write is to a DOS program a disk it may not write.
    if (error == ERROR_ACCESS_DENIED) {
      return Fault::Crit(Critical::kWriteProtected);
    }
    return directory_fault(error);
  }
  return {};
}

Result<std::wstring> WindowsDirectories::existing_directory(
    std::string_view name) const {
  if (const Fault f = name_fault(name); !f.ok()) {
    return {{}, f};
  }
  std::wstring full = full_path_of(wide(name));
  if (name.empty() || full.empty()) {
    return {{}, Fault::Code(kPathNotFound)};
  }
  const DWORD attributes = ::GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return {{}, directory_fault(::GetLastError())};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {{}, Fault::Code(kPathNotFound)};
  }
  return {std::move(full), {}};
}

Fault WindowsDirectories::remove_directory(std::string_view name) {
  const auto found = existing_directory(name);
  if (!found.ok()) {
    return found.fault;
  }
  const std::wstring& full = found.value;
  // DOS refuses to remove the current directory of a drive; the root is
  // no directory to remove, and a directory that holds the current one is
  // not empty.
  const std::wstring target = long_path_of(full);
  if (target.size() <= 3) {
    return Fault::Code(kAccessDenied);
  }
  if (same_wide(long_path_of(drive_directory(drive_of(target))), target)) {
    return Fault::Code(kCurrentDirectory);
  }
  if (::RemoveDirectoryW(full.c_str()) == 0) {
    return directory_fault(::GetLastError());
  }
  return {};
}

Fault WindowsDirectories::change_directory(std::string_view name) {
  const auto found = existing_directory(name);
  if (!found.ok()) {
    return found.fault;
  }
  const std::wstring& full = found.value;
  const wchar_t drive = drive_of(full);
  if (drive == drive_of(process_directory()) &&
      ::SetCurrentDirectoryW(full.c_str()) == 0) {
    return directory_fault(::GetLastError());
  }
  // Each drive keeps its own current directory, where the command
  // interpreter keeps it; the current drive stays as it is.
  if (drive != 0) {
    const std::wstring key{L'=', drive, L':'};
    ::SetEnvironmentVariableW(key.c_str(), full.c_str());
  }
  return {};
}

}  // namespace host
