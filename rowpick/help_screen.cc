// The thirteen lines of ROWPICK's help screen, each printed with a line end.
#include "rowpick/help_screen.h"

#include <array>

#include "common/console.h"

namespace rowpick {

namespace {

constexpr std::array<const char*, 13> kHelpLines = {
    "ROWPICK.EXE - (C) 2026 Batch Tools Project  Version 1.1",
    "",
    "Searches through a file for a specific line number.",
    "",
    "Usage:",
    "   ROWPICK <filename.ext> x",
    "      Where filename.ext is an 8.3 format file name and x is the line "
    "number",
    "      to return.",
    "",
    "Example:",
    "   ROWPICK CONFIG.SYS 2",
    "      The result returned would be the contents of the second line of "
    "the",
    "      CONFIG.SYS file.",
};

}  // namespace

void help_screen() {
  for (const char* line : kHelpLines) {
    common::print_text(common::Text(line), common::Follow::kLineEnd);
  }
}

}  // namespace rowpick
