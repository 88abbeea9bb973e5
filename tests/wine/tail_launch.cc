// A Windows program that starts a built program the way the Linux tests
// start the Linux build: its arguments joined by single blanks become the
// command tail byte for byte, in the directory that is the Linux one.
// Wine quotes arguments that hold blanks or quotes when it builds a command
// line, and turns bytes into Unicode by the locale; this undoes both.
//
//   tail_launch.exe PROGRAM [ARG...]
//
// PROGRAM is a Linux path. The tail is the arguments' UTF-8 bytes read as
// code page 437 characters; when TAIL_LAUNCH_HEX is set, its hex pairs are
// the tail's bytes instead (for bytes that are not UTF-8). A current
// directory under /tmp is reached through the prefix's C:\tmp, a link to
// /tmp, so that paths read the same as on Linux, where C: is the root.
// The exit status is the program's; 120 when it cannot be started.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The UTF-8 bytes of a wide string.
std::string utf8(const std::wstring& w) {
  if (w.empty()) {
    return {};
  }
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()),
                          nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

// Bytes read as characters of the console's OEM code page, one for one.
std::wstring oem_chars(const std::string& bytes) {
  std::wstring out;
  for (const char b : bytes) {
    wchar_t c = 0;
    MultiByteToWideChar(CP_OEMCP, 0, &b, 1, &c, 1);
    out += c;
  }
  return out;
}

std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

std::wstring env(const wchar_t* name) {
  std::vector<wchar_t> buf(32768);
  const DWORD n =
      GetEnvironmentVariableW(name, buf.data(), static_cast<DWORD>(buf.size()));
  return n == 0 ? std::wstring() : std::wstring(buf.data(), n);
}

// A Linux path as Wine's drive Z: (the Linux root) sees it.
std::wstring windows_path(const std::wstring& linux_path) {
  std::wstring out = L"Z:" + linux_path;
  for (wchar_t& c : out) {
    if (c == L'/') {
      c = L'\\';
    }
  }
  return out;
}

// Moves from Z:\tmp\... to C:\tmp\..., the same folder.
void current_directory_on_c() {
  std::vector<wchar_t> buf(32768);
  const DWORD n =
      GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
  std::wstring cwd(buf.data(), n);
  const std::wstring from = L"Z:\\tmp";
  if (cwd.size() >= from.size() &&
      CompareStringOrdinal(cwd.data(), static_cast<int>(from.size()),
                           from.data(), static_cast<int>(from.size()),
                           TRUE) == CSTR_EQUAL &&
      (cwd.size() == from.size() || cwd[from.size()] == L'\\')) {
    const std::wstring on_c = L"C:" + cwd.substr(2);
    if (GetFileAttributesW(L"C:\\tmp") != INVALID_FILE_ATTRIBUTES) {
      SetCurrentDirectoryW(on_c.c_str());
    }
  }
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) {
    std::fputs("usage: tail_launch PROGRAM [ARG...]\n", stderr);
    return 120;
  }
  std::string tail;
  const std::wstring hex = env(L"TAIL_LAUNCH_HEX");
  if (!hex.empty()) {
    tail = from_hex(utf8(hex));
    SetEnvironmentVariableW(L"TAIL_LAUNCH_HEX", nullptr);
  } else {
    for (int i = 2; i < argc; ++i) {
      tail += (i > 2 ? " " : "") + utf8(argv[i]);
    }
  }
  const std::wstring program = windows_path(argv[1]);
  std::wstring line = L"\"" + program + L"\"";
  if (!tail.empty()) {
    line += L" " + oem_chars(tail);
  }
  current_directory_on_c();

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  // Wine now and then refuses a start with an internal error (1359) while
  // many processes start at once: a few more tries.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 10 && started == FALSE; ++attempt) {
    if (attempt > 0) {
      Sleep(100);
    }
    started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr,
                             TRUE, 0, nullptr, nullptr, &si, &pi);
  }
  if (started == FALSE) {
    std::fprintf(stderr, "tail_launch: cannot start %s (%lu)\n",
                 utf8(program).c_str(), GetLastError());
    return 120;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 120;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
