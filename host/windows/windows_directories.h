// Drives and directories on Windows as DOS sees them: the drives that
// exist, the current directory of each (the process's own for its drive,
// the command interpreter's "=D:" variables for the others), the refusals
// DOS makes of a name before any file is looked at, the directory calls,
// and the files a pattern finds under the 8.3 names DOS sees.
#ifndef HOST_WINDOWS_DIRECTORIES_H_
#define HOST_WINDOWS_DIRECTORIES_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

class WindowsDirectories {
 public:
  // Names cross between DOS bytes and UTF-16 in `code_page`.
  explicit WindowsDirectories(unsigned code_page) : code_page_(code_page) {}

  [[nodiscard]] char current_drive() const;
  [[nodiscard]] Result<std::string> current_directory(char drive) const;
  Fault make_directory(std::string_view name);
  Fault remove_directory(std::string_view name);
  Fault change_directory(std::string_view name);
  [[nodiscard]] Result<std::vector<std::string>> find_files(
      std::string_view pattern) const;

  // The refusals DOS makes of a name before any file is looked at: a drive
  // that does not exist, and ".." above the root.
  [[nodiscard]] Fault name_fault(std::string_view name) const;

 private:
  [[nodiscard]] std::wstring wide(std::string_view bytes) const;
  [[nodiscard]] std::string bytes(std::wstring_view w) const;
  [[nodiscard]] static bool drive_exists(wchar_t drive);
  // The full path of the directory a name given to a directory call names:
  // its name refusal, 3 for a name of no directory, or the system's answer.
  [[nodiscard]] Result<std::wstring> existing_directory(
      std::string_view name) const;
  // The current directory of a drive as a full wide path ("D:\WORK").
  [[nodiscard]] std::wstring drive_directory(wchar_t drive) const;

  unsigned code_page_;
};

}  // namespace host

#endif  // HOST_WINDOWS_DIRECTORIES_H_
