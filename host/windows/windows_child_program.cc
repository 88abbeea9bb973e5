// The command interpreter started with CreateProcessW on the program's own
// standard handles, waited for while the turns held are renewed, and the
// console's control handler that holds the program's end back meanwhile.
#include "host/windows/windows_child_program.h"

#include <atomic>
#include <string>

#include "dos/dos_names.h"
#include "host/lock_wait.h"
#include "host/windows/windows_environment.h"
#include "host/windows/windows_faults.h"
#include "host/windows/windows_paths.h"
#include "host/windows/windows_rewrite_guard.h"
#include "host/windows/windows_text.h"

namespace host {

namespace {

constexpr std::string_view kInterpreterName = "COMMAND.COM";

// What the console's control handler needs: the console to leave as it
// should be, and whether a started program is running (it gets the event
// too). Set before the handler is installed.
std::atomic<WindowsConsole*> g_console{nullptr};  // NOLINT: control handler
std::atomic<bool> g_child_running{false};         // NOLINT: control handler
std::atomic<bool> g_interrupted{false};           // NOLINT: control handler

// Ctrl-C, Ctrl-Break, a closed console window: the console is left as it
// should be and the program ends as it would have without this handler.
// While a started program runs, the end waits until it has ended, so that
// what it was doing (TXTSWAP's copy) is never taken for finished.
BOOL WINAPI on_console_control(DWORD /*event*/) {
  if (g_child_running.load()) {
    g_interrupted.store(true);
    return TRUE;
  }
  // A file part of the way through its rewrite gets its old text back.
  windows_rewrite_guard::put_back_on_event();
  if (WindowsConsole* console = g_console.load()) {
    console->restore();
  }
  return FALSE;
}

}  // namespace

WindowsChildProgram::WindowsChildProgram(unsigned code_page, HANDLE input,
                                         HANDLE output, WindowsConsole* console,
                                         WindowsDirectoryLocks& turns)
    : code_page_(code_page), input_(input), output_(output), turns_(turns) {
  g_console.store(console);
  ::SetConsoleCtrlHandler(&on_console_control, TRUE);
}

WindowsChildProgram::~WindowsChildProgram() {
  g_console.store(nullptr);
  ::SetConsoleCtrlHandler(&on_console_control, FALSE);
}

bool WindowsChildProgram::interrupted() { return g_interrupted.load(); }

Fault WindowsChildProgram::run(std::string_view path, std::string_view tail) {
  std::wstring program = wide_of(path, code_page_);
  if (::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES &&
      dos::upper_ascii(last_component(path)) == kInterpreterName) {
    // No COMMAND.COM where DOS kept it: the system's own interpreter.
    program = wide_result([](wchar_t* buf, DWORD size) {
                return ::GetSystemDirectoryW(buf, size);
              }) +
              L"\\cmd.exe";
  }
  std::wstring line = L"\"" + program + L"\"";
  tail = tail.substr(0, tail.find('\r'));
  if (!tail.empty()) {
    line += L" " + wide_of(tail, code_page_);
  }
  std::wstring env = child_environment();

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_;
  startup.hStdOutput = output_;
  // The interpreter's own messages ("File not found.") go to its standard
  // error, which the command's "> NUL" does not reach; on DOS they went to
  // standard output, and the copy failed silently. Its standard error is
  // the NUL device.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const OwnedHandle null_device(
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, kShareAll, &inherited,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  startup.hStdError = null_device.get();
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
      ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  PROCESS_INFORMATION child{};
  g_child_running.store(true);
  const BOOL started = ::CreateProcessW(
      program.c_str(), line.data(), nullptr, nullptr, TRUE,
      CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr, &startup, &child);
  if (started == 0) {
    g_child_running.store(false);
    const Fault fault = fault_from_win32(::GetLastError());
    // Whatever kept the program from starting that DOS has no word for is
    // reported as a start that was refused.
    return fault.critical == Critical::kNone ? fault
                                             : Fault::Code(kAccessDenied);
  }
  const OwnedHandle process(child.hProcess);
  const OwnedHandle thread(child.hThread);
  // While a turn is held its lock folders are renewed during the wait.
  while (::WaitForSingleObject(process.get(),
                               static_cast<DWORD>(kRenewMilliseconds)) ==
         WAIT_TIMEOUT) {
    turns_.renew();
  }
  g_child_running.store(false);
  return {};
}

}  // namespace host
