// Bytes as DOS has them and UTF-16 as Win32 has it: names, the command line
// and the environment cross between them in the console's code page (the
// OEM code page, 437 by default), the same one both ways, so that a name
// typed on the command line finds the file it names.
#ifndef HOST_WINDOWS_TEXT_H_
#define HOST_WINDOWS_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The code page of the console's input, or the system's OEM code page when
// the process has no console.
unsigned dos_code_page();

// DOS bytes as UTF-16, and back; a character the code page has no byte for
// becomes '?'.
std::wstring wide_of(std::string_view bytes, unsigned code_page);
std::string bytes_of(std::wstring_view wide, unsigned code_page);

// The command tail in a raw command line: what follows the program's name
// (up to the first blank or tab outside double quotes) less the one blank
// after it, exactly as typed, quotes included.
std::wstring tail_of_command_line(std::wstring_view line);

// A file name as cmd.exe is to read it in a command: in double quotes when
// it holds a byte that cmd.exe reads as its own syntax ("&", "^", "(", ")",
// "!", a blank), so that it stays that one name, and with each "/" written
// "\", which names the same file where "/" would start a switch. Nothing for
// a name with a "%", which cmd.exe expands even inside quotes.
std::optional<std::string> cmd_name(std::string_view name);

}  // namespace host

#endif  // HOST_WINDOWS_TEXT_H_
