// DOS handles over Win32 handles: opens that follow DOS's rules before the
// system is asked, reads and writes in pieces the system takes, and the
// calls on a file by its name.
#include "host/windows/windows_files.h"

#include <algorithm>
#include <utility>

#include "dos/dos_names.h"
#include "host/windows/windows_faults.h"
#include "host/windows/windows_text.h"

namespace host {

std::wstring WindowsFiles::wide(std::string_view bytes) const {
  return wide_of(bytes, code_page_);
}

HANDLE WindowsFiles::handle_of(Handle h) const {
  const auto it = files_.find(h);
  return it == files_.end() ? INVALID_HANDLE_VALUE : it->second.handle.get();
}

bool WindowsFiles::held_open(const FileId& id) const {
  return std::any_of(files_.begin(), files_.end(), [&id](const auto& entry) {
    HANDLE h = entry.second.handle.get();
    return ::GetFileType(h) == FILE_TYPE_DISK && id_of(h) == id;
  });
}

Fault WindowsFiles::write_fault(const std::wstring& name) const {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Fault::Code(kAccessDenied);
  }
  if (const auto id = id_of_path(name); id && held_open(*id)) {
    return Fault::Code(kAccessDenied);
  }
  return {};
}

bool WindowsFiles::unread_device(std::string_view path) const {
  // The system answers for its own device names: their full path is the
  // device's ("\\.\AUX"), in any folder and with any extension.
  constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
  return full_path_of(wide(path)).starts_with(kDevicePrefix) &&
         !dos::is_null_device(last_component(path));
}

Result<Handle> WindowsFiles::adopt(OwnedHandle h, OpenMode mode) {
  const Handle number = next_handle_++;
  files_.emplace(number, OpenFile{std::move(h), mode});
  return {number, {}};
}

Fault WindowsFiles::system_open(std::string_view path, DWORD access,
                                DWORD disposition, OwnedHandle& h) const {
  const std::wstring name = wide(path);
  if (const Fault f = name_fault(path); !f.ok()) {
    return f;
  }
  if ((access & GENERIC_WRITE) != 0) {
    if (const Fault f = write_fault(name); !f.ok()) {
      return f;
    }
  } else if (unread_device(path)) {
    return Fault::Code(kFileNotFound);
  }
  h = OwnedHandle(::CreateFileW(name.c_str(), access, kShareAll, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) {
    return fault_from_win32(::GetLastError());
  }
  return {};
}

Result<Handle> WindowsFiles::open_file(std::string_view path, OpenMode mode) {
  DWORD access = GENERIC_READ;
  if (mode == OpenMode::kWrite) {
    access = GENERIC_WRITE;
  } else if (mode == OpenMode::kReadWrite) {
    access = GENERIC_READ | GENERIC_WRITE;
  }
  OwnedHandle h;
  if (const Fault f = system_open(path, access, OPEN_EXISTING, h); !f.ok()) {
    return {-1, f};
  }
  const DWORD type = ::GetFileType(h.get());
  if (type == FILE_TYPE_DISK) {
    return adopt(std::move(h), mode);
  }
  // A device is written, as DOS writes to its devices, but only NUL is
  // read: another one (the console, a serial port) could wait for ever.
  // Pipes are no files.
  if (type == FILE_TYPE_CHAR &&
      (mode == OpenMode::kWrite || dos::is_null_device(last_component(path)))) {
    return adopt(std::move(h), mode);
  }
  return {-1, Fault::Code(kAccessDenied)};
}

Result<Handle> WindowsFiles::create_file(std::string_view path) {
  OwnedHandle h;
  if (const Fault f =
          system_open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, h);
      !f.ok()) {
    return {-1, f};
  }
  const DWORD type = ::GetFileType(h.get());
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
    return {-1, Fault::Code(kAccessDenied)};
  }
  return adopt(std::move(h), OpenMode::kReadWrite);
}

Result<Handle> WindowsFiles::open_or_create_file(std::string_view path) {
  // Made when missing, kept as it is when it exists, in one step: a file
  // another program makes at the same moment keeps its bytes.
  OwnedHandle h;
  if (const Fault f =
          system_open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, h);
      !f.ok()) {
    return {-1, f};
  }
  const DWORD type = ::GetFileType(h.get());
  if (type == FILE_TYPE_DISK ||
      (type == FILE_TYPE_CHAR && dos::is_null_device(last_component(path)))) {
    return adopt(std::move(h), OpenMode::kReadWrite);
  }
  return {-1, Fault::Code(kAccessDenied)};
}

Result<std::size_t> WindowsFiles::read(Handle h, std::span<std::uint8_t> buf) {
  HANDLE file = handle_of(h);
  if (file == INVALID_HANDLE_VALUE) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  DWORD done = 0;
  const auto size =
      static_cast<DWORD>(std::min<std::size_t>(buf.size(), 1U << 30U));
  if (::ReadFile(file, buf.data(), size, &done, nullptr) == 0) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
      return {0, {}};
    }
    return {0, fault_from_win32(error, is_device(h))};
  }
  return {done, {}};
}

Result<std::size_t> WindowsFiles::write(Handle h,
                                        std::span<const std::uint8_t> buf) {
  HANDLE file = handle_of(h);
  if (file == INVALID_HANDLE_VALUE) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  const bool appending = files_.at(h).appending;
  // Programs appending to one file at once take turns for each write: a
  // lock on one byte far beyond any end of file, which no reader or writer
  // of the text itself ever meets. The system's own end-of-file writes are
  // not one step everywhere, and two of them at once could land on the
  // same place.
  OVERLAPPED turn{};
  turn.Offset = 0xFFFFFFFEU;
  turn.OffsetHigh = 0x7FFFFFFFU;
  const bool locked = appending && ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK,
                                                0, 1, 0, &turn) != 0;
  std::size_t done = 0;
  while (done < buf.size()) {
    DWORD n = 0;
    const auto size =
        static_cast<DWORD>(std::min<std::size_t>(buf.size() - done, 1U << 30U));
    // An offset of all ones writes at the end of the file as it stands, in
    // one step, as a handle opened for appending does.
    OVERLAPPED at_end{};
    at_end.Offset = 0xFFFFFFFFU;
    at_end.OffsetHigh = 0xFFFFFFFFU;
    OVERLAPPED* where = appending ? &at_end : nullptr;
    if (::WriteFile(file, buf.data() + done, size, &n, where) == 0) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
        break;  // no more room: a short write, DOS's disk full
      }
      if (locked) {
        ::UnlockFileEx(file, 0, 1, 0, &turn);
      }
      return {done, fault_from_win32(error, is_device(h))};
    }
    if (n == 0) {
      break;
    }
    done += n;
  }
  if (locked) {
    ::UnlockFileEx(file, 0, 1, 0, &turn);
  }
  return {done, {}};
}

Result<std::int64_t> WindowsFiles::seek(Handle h, std::int64_t offset,
                                        Whence whence) {
  HANDLE file = handle_of(h);
  if (file == INVALID_HANDLE_VALUE) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  DWORD how = FILE_BEGIN;
  if (whence == Whence::kCurrent) {
    how = FILE_CURRENT;
  } else if (whence == Whence::kEnd) {
    how = FILE_END;
  }
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER pos{};
  if (::SetFilePointerEx(file, distance, &pos, how) == 0) {
    return {0, fault_from_win32(::GetLastError(), is_device(h))};
  }
  return {pos.QuadPart, {}};
}

Fault WindowsFiles::append_writes(Handle h) {
  if (handle_of(h) == INVALID_HANDLE_VALUE) {
    return Fault::Code(kInvalidHandle);
  }
  files_.at(h).appending = true;
  return {};
}

Fault WindowsFiles::truncate(Handle h) {
  HANDLE file = handle_of(h);
  if (file == INVALID_HANDLE_VALUE) {
    return Fault::Code(kInvalidHandle);
  }
  if (is_device(h)) {
    return {};
  }
  if (files_.at(h).mode == OpenMode::kRead) {
    return Fault::Code(kAccessDenied);
  }
  if (::SetEndOfFile(file) == 0) {
    return fault_from_win32(::GetLastError());
  }
  return {};
}

Fault WindowsFiles::close(Handle h) {
  const auto it = files_.find(h);
  if (it == files_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  const bool device = is_device(h);
  const DWORD error = it->second.handle.close();
  files_.erase(it);
  return fault_from_win32(error, device);
}

DWORD WindowsFiles::release(Handle h) {
  const auto it = files_.find(h);
  const DWORD closed = it == files_.end() ? 0 : it->second.handle.close();
  if (it != files_.end()) {
    files_.erase(it);
  }
  return closed;
}

bool WindowsFiles::is_device(Handle h) {
  HANDLE file = handle_of(h);
  return file != INVALID_HANDLE_VALUE && ::GetFileType(file) == FILE_TYPE_CHAR;
}

Fault WindowsFiles::delete_file(std::string_view path) {
  if (const Fault f = name_fault(path); !f.ok()) {
    return f;
  }
  if (dos::is_null_device(last_component(path))) {
    return Fault::Code(kAccessDenied);
  }
  const std::wstring name = wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
          0) {
    return Fault::Code(kAccessDenied);
  }
  if (::DeleteFileW(name.c_str()) == 0) {
    return fault_from_win32(::GetLastError());
  }
  return {};
}

Result<Attributes> WindowsFiles::attributes(std::string_view path) {
  if (const Fault f = name_fault(path); !f.ok()) {
    return {{}, f};
  }
  if (dos::is_null_device(last_component(path))) {
    return {};
  }
  const DWORD a = ::GetFileAttributesW(wide(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    return {{}, fault_from_win32(::GetLastError())};
  }
  const bool directory = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return {
      Attributes{directory, !directory && (a & FILE_ATTRIBUTE_READONLY) != 0},
      {}};
}

bool WindowsFiles::same_file(std::string_view a, std::string_view b) const {
  const auto first = id_of_path(wide(a));
  return first && first == id_of_path(wide(b));
}

Fault WindowsFiles::copy_source_fault(std::string_view path) {
  if (!name_fault(path).ok()) {
    return {};
  }
  if (unread_device(path)) {
    return Fault::Code(kFileNotFound);
  }
  // Opened for reading as the copy opens it, letting others do anything:
  // only a program that keeps readers out refuses that.
  const OwnedHandle h(::CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll,
                                    nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      return fault_from_win32(error);
    }
  }
  return {};
}

Fault WindowsFiles::make_ordinary(std::string_view path) {
  if (const Fault f = name_fault(path); !f.ok()) {
    return f;
  }
  if (dos::is_null_device(last_component(path))) {
    return {};
  }
  const std::wstring name = wide(path);
  const DWORD a = ::GetFileAttributesW(name.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    return fault_from_win32(::GetLastError());
  }
  if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Fault::Code(kFileNotFound);
  }
  constexpr DWORD kNotOrdinary =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  if ((a & kNotOrdinary) == 0) {
    return {};
  }
  const DWORD kept = a & ~kNotOrdinary;
  if (::SetFileAttributesW(name.c_str(),
                           kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL) == 0) {
    return fault_from_win32(::GetLastError());
  }
  return {};
}

}  // namespace host
