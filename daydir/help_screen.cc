// The lines of DAYDIR's help screen. A quotation mark in a line below is
// printed as the character 34 between the pieces around it.
#include "daydir/help_screen.h"

#include <array>
#include <string_view>

#include "common/console.h"
#include "common/errors.h"
#include "common/text.h"

namespace daydir {

namespace {

using common::Follow;
using common::Text;

// Holds the help text as two fixed pages and prints them with a pause in between. The title and
// the first page are followed by a prompt in its own colour, and after a key the second page
// scrolls in from below. Row numbers and page lengths depend on each other, so adding or removing
// a line moves the text around the prompt.
constexpr const char* kTitle =
    "DAYDIR.EXE - (C) 2026 Batch Tools Project  Version 1.21";

// The title and these 22 lines take 23 rows, which puts the empty last line on the prompt's row
// when printing starts at row 1. With fewer entries than the stated size, the rest would print as
// empty lines.
constexpr std::array<std::string_view, 22> kFirstPage = {
    "",
    "Creates a directory based on the system date.",
    "",
    "Usage:",
    "   To set the date format of the directory name, enter any of the",
    "   command line commands (listed below) WITHOUT spaces in any order.",
    "",
    "   There are 7 the commands recognized (not case sensitive) -",
    "      mm = the month in two digit format",
    "      m = the month in one or two digits depending on the month",
    "      mon = the month in abbreviated name format - FEB, JUL, OCT.",
    "      dd = the day in two digit format",
    "      d = the day in one or two digits depending on the day of the month",
    "      yy = year in two digit format",
    "      yyyy = year in four digit format (cannot be used with \"mon\" "
    "format)",
    "",
    "   Adding a /c to the command line will change into the directory after "
    "it has",
    "   been created.  This helps facilitate copying of files from other "
    "directories",
    "",
    "   Adding a /r to the command line will remove, rather than create the",
    "   the directory.",
    "",
};

constexpr std::array<std::string_view, 14> kSecondPage = {
    "   Adding a /f to the command line will force the creation of the "
    "directory, if",
    "   the directory already exists, a number will be appended - .001 to "
    ".999.  This",
    "   will allow a maximum of 1000 directories created on a given day.",
    "",
    "NOTE - Can only be used in the current directory - you cannot specify a",
    "   subdirectory to create the directory in.",
    "",
    "Example - DAYDIR DDMONYY creates a directory \"22MAR99\"",
    "Example - DAYDIR DDMONYY /C creates a directory \"22MAR99\" and changes",
    "          into the created directory.",
    "Example - DAYDIR DDMONYY /F creates a directory \"22MAR99\" and if that",
    "          directory already exists, it will instead create "
    "\"22MAR99.001\" etc.",
    "",
    "Default Format:  YYYYMMDD",
};

// Prints the line piece by piece, a quotation mark as character 34, and
// ends it with a line end.
void print_help_line(std::string_view line) {
  // Each round prints the text up to the next quotation mark, then the mark, and cuts both off. A
  // line ending in a mark leaves an empty rest, which still prints the line end; an empty line
  // takes the same path.
  for (;;) {
    const std::size_t quote = line.find('"');
    if (quote == std::string_view::npos) {
      common::print_text(Text(line), Follow::kLineEnd);
      return;
    }
    common::print_text(Text(line.substr(0, quote)));
    common::print_text(common::char_text(34));
    line.remove_prefix(quote + 1);
  }
}

}  // namespace

void show_help() {
  common::tab_to(6);
  common::print_text(kTitle, Follow::kLineEnd);
  for (const std::string_view line : kFirstPage) {
    print_help_line(line);
  }
  // "--More--" takes the place of the empty last line of the first page.
  common::set_row(23);
  common::set_colour(31);
  common::print_text("--More--", Follow::kLineEnd);
  common::wait_any_key();
  // Without this the second page would appear in the prompt's blinking white.
  common::set_colour(7);
  // From this row each of the 14 lines scrolls the text up by one, so the prompt moves from row 23
  // to row 9.
  common::set_row(24);
  for (const std::string_view line : kSecondPage) {
    print_help_line(line);
  }
  // Must not return: the function is declared noreturn, and the main routine would otherwise go on
  // to the directory action.
  common::end_program();
}

}  // namespace daydir
