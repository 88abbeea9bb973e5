// The help screen's exact bytes on redirected output, page by page, for the
// unit and end-to-end tests of TXTSWAP: the first page ends with the prompt,
// the second follows a key.
#ifndef TXTSWAP_EXPECTED_HELP_H_
#define TXTSWAP_EXPECTED_HELP_H_

#include <string>

namespace txtswap::expected_help {

inline const std::string kFirstPage =
    "            TXTSWAP - (C) 2026 Batch Tools Project.  Version 1.01\r\n"
    "\r\n"
    "USAGE:\r\n"
    "  TXTSWAP <file> <find> <replace with>\r\n"
    "     or\r\n"
    "  TXTSWAP <file> /REMBLANK\r\n"
    "     or\r\n"
    "  TXTSWAP [? | /HELP]\r\n"
    "\r\n"
    "DETAILS:\r\n"
    "  TXTSWAP (Swapper) opens a text file and modifies it.  If the\r\n"
    "  /REMBLANK switch is used, the file will have all blank lines removed "
    "from it.\r\n"
    "\r\n"
    "  Standard usage requires a file name, a text string (with no spaces) to "
    "find,\r\n"
    "  and a text string (spaces allowed) to replace the found text with.\r\n"
    "\r\n"
    "  Typing TXTSWAP alone or with a ? or the switch /HELP alone will "
    "display this\r\n"
    "  help screen\r\n"
    "\r\n"
    "--More--\r\n";

inline const std::string kSecondPage =
    "EXAMPLE:\r\n"
    "  TXTSWAP LOGIN.BAT \\\\MYSERVER\\ \\\\NEWSERVER\\\r\n"
    "     The above line will find any point in the login script that "
    "contains\r\n"
    "     '\\\\MYSERVER\\' and replace it with '\\\\NEWSERVER\\'\r\n"
    "\r\n"
    "NOTE:\r\n"
    "  The program is case-insensitive and will set any replaced text to "
    "all\r\n"
    "  UPPERCASE.\r\n";

}  // namespace txtswap::expected_help

#endif  // TXTSWAP_EXPECTED_HELP_H_
