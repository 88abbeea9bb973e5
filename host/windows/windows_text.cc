// Conversions between DOS bytes and UTF-16 in one code page, and the
// command tail cut out of the raw command line.
#include "host/windows/windows_text.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace host {

unsigned dos_code_page() {
  const UINT console = ::GetConsoleCP();
  return console != 0 ? console : ::GetOEMCP();
}

std::wstring wide_of(std::string_view bytes, unsigned code_page) {
  if (bytes.empty()) {
    return {};
  }
  const int size = static_cast<int>(bytes.size());
  const int n =
      ::MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(code_page, 0, bytes.data(), size, out.data(), n);
  }
  return out;
}

std::string bytes_of(std::wstring_view wide, unsigned code_page) {
  if (wide.empty()) {
    return {};
  }
  const int size = static_cast<int>(wide.size());
  // UTF-8 and UTF-7 take no default character.
  const bool utf = code_page == CP_UTF8 || code_page == CP_UTF7;
  const char* fallback = utf ? nullptr : "?";
  const int n = ::WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr,
                                      0, fallback, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(code_page, 0, wide.data(), size, out.data(), n,
                          fallback, nullptr);
  }
  return out;
}

std::wstring tail_of_command_line(std::wstring_view line) {
  // The program's name ends at the first blank or tab outside double
  // quotes; quotes may stand anywhere in it.
  std::size_t i = 0;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    if (line[i] == L'"') {
      quoted = !quoted;
    } else if (!quoted && (line[i] == L' ' || line[i] == L'\t')) {
      break;
    }
  }
  if (i < line.size() && line[i] == L' ') {
    ++i;
  }
  return std::wstring(line.substr(i));
}

std::optional<std::string> cmd_name(std::string_view name) {
  if (name.find('%') != std::string_view::npos) {
    return std::nullopt;
  }
  // A "/" separates components here as "\" does, but COPY reads it as the
  // start of a switch, in quotes too.
  std::string written(name);
  std::replace(written.begin(), written.end(), '/', '\\');
  if (written.find_first_of("&^()! \t,;=") == std::string::npos) {
    return written;
  }
  return "\"" + written + "\"";
}

}  // namespace host
