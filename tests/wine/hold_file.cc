// A Windows program that holds a file open as another program may hold it,
// while it runs a command, for the tests of files in use:
//
//   hold_file.exe FILE none|read COMMAND...
//
// It opens FILE for reading and writing, letting other programs do nothing
// with it ("none") or only read it ("read"), runs COMMAND (the words after
// the mode, joined by blanks) and waits for it, then closes the file. Its
// exit status is the command's; 120 when the file cannot be opened or the
// command cannot be started.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 4) {
    std::fputs("usage: hold_file FILE none|read COMMAND...\n", stderr);
    return 120;
  }
  const DWORD share =
      std::wstring(argv[2]) == L"read" ? FILE_SHARE_READ : DWORD{0};
  HANDLE file =
      CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open the file (%lu)\n",
                 GetLastError());
    return 120;
  }
  std::wstring line;
  for (int i = 3; i < argc; ++i) {
    line += (i > 3 ? L" " : L"") + std::wstring(argv[i]);
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &si, &pi) == FALSE) {
    std::fprintf(stderr, "hold_file: cannot start the command (%lu)\n",
                 GetLastError());
    CloseHandle(file);
    return 120;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 120;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(file);
  return static_cast<int>(code);
}
