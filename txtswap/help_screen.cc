// The two pages of TXTSWAP's help screen. The screen is never cleared: the
// first page prints from the cursor, the prompt goes to row 23 blinking,
// and the second page starts on row 24, scrolling the prompt up above it.
#include "txtswap/help_screen.h"

#include <array>

#include "common/console.h"
#include "common/text.h"

namespace txtswap {

namespace {

using common::Follow;

constexpr std::array<std::string_view, 18> kFirstPage = {
    "",
    "USAGE:",
    "  TXTSWAP <file> <find> <replace with>",
    "     or",
    "  TXTSWAP <file> /REMBLANK",
    "     or",
    "  TXTSWAP [? | /HELP]",
    "",
    "DETAILS:",
    "  TXTSWAP (Swapper) opens a text file and modifies it.  If the",
    "  /REMBLANK switch is used, the file will have all blank lines removed "
    "from it.",
    "",
    "  Standard usage requires a file name, a text string (with no spaces) to "
    "find,",
    "  and a text string (spaces allowed) to replace the found text with.",
    "",
    "  Typing TXTSWAP alone or with a ? or the switch /HELP alone will "
    "display this",
    "  help screen",
    "",
};

constexpr std::array<std::string_view, 8> kSecondPage = {
    "EXAMPLE:",
    R"(  TXTSWAP LOGIN.BAT \\MYSERVER\ \\NEWSERVER\)",
    "     The above line will find any point in the login script that "
    "contains",
    R"(     '\\MYSERVER\' and replace it with '\\NEWSERVER\')",
    "",
    "NOTE:",
    "  The program is case-insensitive and will set any replaced text to all",
    "  UPPERCASE.",
};

constexpr int kPromptRow = 23;
constexpr int kSecondPageRow = 24;
constexpr int kBlinkingWhite = 31;
constexpr int kLightGrey = 7;

void print_lines(const auto& lines) {
  for (const std::string_view line : lines) {
    common::print_text(common::Text(line), Follow::kLineEnd);
  }
}

}  // namespace

void usage_help() {
  common::tab_to(13);
  common::print_text(common::Text(kTitle), Follow::kLineEnd);
  print_lines(kFirstPage);
  common::set_row(kPromptRow);
  common::set_colour(kBlinkingWhite);
  common::print_text("--More--", Follow::kLineEnd);
  while (common::wait_key().empty()) {
  }
  common::set_colour(kLightGrey);
  common::set_row(kSecondPageRow);
  print_lines(kSecondPage);
}

}  // namespace txtswap
