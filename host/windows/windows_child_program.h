// A program started by a Windows program (the command interpreter), and
// the console's control handler around it: Ctrl-C, Ctrl-Break or a closed
// console window ends this program as it would have ended without one, but
// only once a started program, which gets the event too, has ended.
#ifndef HOST_WINDOWS_CHILD_PROGRAM_H_
#define HOST_WINDOWS_CHILD_PROGRAM_H_

#include <windows.h>

#include <string_view>

#include "host/host.h"
#include "host/windows/windows_console.h"
#include "host/windows/windows_directory_locks.h"

namespace host {

class WindowsChildProgram {
 public:
  // Installs the console's control handler, which leaves `console` (none
  // when the process has no console) as it should be. Programs are started
  // on the standard handles `input` and `output`, their names and tails
  // made wide in `code_page`, and `turns` is renewed while one runs. One
  // per process.
  WindowsChildProgram(unsigned code_page, HANDLE input, HANDLE output,
                      WindowsConsole* console, WindowsDirectoryLocks& turns);
  ~WindowsChildProgram();
  WindowsChildProgram(const WindowsChildProgram&) = delete;
  WindowsChildProgram& operator=(const WindowsChildProgram&) = delete;

  // Starts a program with a command tail (up to a carriage return) and
  // waits for it. COMMAND.COM where no such file is found is the system's
  // cmd.exe. Refusals of the start as DOS codes.
  Fault run(std::string_view path, std::string_view tail);
  // True when a control event came while a started program ran.
  [[nodiscard]] static bool interrupted();

 private:
  unsigned code_page_;
  HANDLE input_;
  HANDLE output_;
  WindowsDirectoryLocks& turns_;
};

}  // namespace host

#endif  // HOST_WINDOWS_CHILD_PROGRAM_H_
