// The files a Windows program has open, as DOS handles: the table of Win32
// handles behind the numbers, the opens with DOS's rules (a read-only file
// or one open here already is not written, a device other than NUL is
// never read, every open lets others read, write and delete as DOS's
// compatibility mode did), reads and writes (appended writes taking turns
// with other programs), and the calls on a file by its name.
#ifndef HOST_WINDOWS_FILES_H_
#define HOST_WINDOWS_FILES_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/windows/windows_directories.h"
#include "host/windows/windows_paths.h"

namespace host {

class WindowsFiles {
 public:
  // Names cross between DOS bytes and UTF-16 in `code_page`; `directories`
  // judges a name before any file is looked at.
  WindowsFiles(unsigned code_page, const WindowsDirectories& directories)
      : code_page_(code_page), directories_(directories) {}

  Result<Handle> open_file(std::string_view path, OpenMode mode);
  Result<Handle> create_file(std::string_view path);
  Result<Handle> open_or_create_file(std::string_view path);
  Result<std::size_t> read(Handle h, std::span<std::uint8_t> buf);
  Result<std::size_t> write(Handle h, std::span<const std::uint8_t> buf);
  Result<std::int64_t> seek(Handle h, std::int64_t offset, Whence whence);
  Fault append_writes(Handle h);
  Fault truncate(Handle h);
  Fault close(Handle h);
  // Closes a handle and forgets it: the Win32 error of the close, 0 also
  // for a handle that is not open.
  DWORD release(Handle h);
  bool is_device(Handle h);
  Fault delete_file(std::string_view path);
  Result<Attributes> attributes(std::string_view path);
  [[nodiscard]] bool same_file(std::string_view a, std::string_view b) const;
  Fault copy_source_fault(std::string_view path);
  Fault make_ordinary(std::string_view path);

  // The Win32 handle behind a DOS handle; INVALID_HANDLE_VALUE for none.
  [[nodiscard]] HANDLE handle_of(Handle h) const;
  // Takes a Win32 handle into the table under a new DOS handle.
  Result<Handle> adopt(OwnedHandle h, OpenMode mode);
  // Why a file may not be written under this name: it is read-only (also
  // for an administrator), or it is open here already under another name.
  [[nodiscard]] Fault write_fault(const std::wstring& name) const;

 private:
  [[nodiscard]] std::wstring wide(std::string_view bytes) const;
  [[nodiscard]] Fault name_fault(std::string_view name) const {
    return directories_.name_fault(name);
  }
  // True when a disk file is open on a handle already, perhaps under
  // another name: writing it would change what is being read.
  [[nodiscard]] bool held_open(const FileId& id) const;
  // True when a name is one of the system's devices other than NUL (CON,
  // AUX, COM1...), which are never read: a read could wait for ever on a
  // keyboard or a port.
  [[nodiscard]] bool unread_device(std::string_view path) const;
  // The system's open of `path` into `h`, after the checks DOS makes before
  // it asks: the name's; for a write, a read-only file or one open here
  // already (write_fault); for a read, a device other than NUL, not found.
  Fault system_open(std::string_view path, DWORD access, DWORD disposition,
                    OwnedHandle& h) const;

  unsigned code_page_;
  const WindowsDirectories& directories_;
  struct OpenFile {
    OwnedHandle handle;
    OpenMode mode = OpenMode::kRead;
    bool appending = false;  // writes land at the end of the file
  };
  std::map<Handle, OpenFile> files_;
  Handle next_handle_ = 5;
};

}  // namespace host

#endif  // HOST_WINDOWS_FILES_H_
