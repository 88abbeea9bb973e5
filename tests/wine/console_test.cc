// The Windows build on Wine's console in a tmux pane of 80 by 25: ROWPICK's
// requested line in bright white with its code page 437 glyphs, and the help
// pages of TXTSWAP and DAYDIR waiting at --More-- for a key, then going on
// and giving the prompt back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/support/tmux_pane.h"

namespace {

using e2e::Pane;

bool bright_white(const std::vector<int>& sgr) {
  return std::find(sgr.begin(), sgr.end(), 97) != sgr.end() ||
         std::find(sgr.begin(), sgr.end(), 1) != sgr.end();
}

class WineConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(e2e::on_wine()) << "E2E_WINE must name the Windows build's bin";
  }
  // The command line that runs a Windows program on Wine in the pane (its
  // shell has a bare environment).
  static std::string wine(const std::string& name, const std::string& tail) {
    std::string env;
    for (const char* v :
         {"WINEPREFIX", "WINEARCH", "WINEDEBUG", "WINEDLLOVERRIDES", "HOME"}) {
      if (const char* value =
              std::getenv(v)) {  // NOLINT(concurrency-mt-unsafe)
        env += std::string(v) + "=" + e2e::quoted(value) + " ";
      }
    }
    return env + "wine " + e2e::quoted(e2e::windows_program(name)) + " " + tail;
  }
  e2e::Scratch dir_;
};

TEST_F(WineConsole, RowpickShowsTheRequestedLineBright) {
  dir_.write("CONFIG.SYS",
             "one\r\ntwo\r\n\xC9\xCD\xBB\x01\xB1\r\nfour\r\nfive\r\n");
  Pane pane(dir_.path(), "C.UTF-8");
  ASSERT_TRUE(pane.started());
  pane.type_line("clear; " + wine("rowpick", "CONFIG.SYS 3") +
                 "; echo END-$((6*7))");
  ASSERT_TRUE(pane.wait_for("END-42"));
  const auto rows = pane.rows();
  const auto first = std::find(rows.begin(), rows.end(), " 1 one");
  ASSERT_NE(first, rows.end()) << ::testing::PrintToString(rows);
  const auto at = static_cast<std::size_t>(first - rows.begin());
  EXPECT_EQ(rows[at + 1], " 2 two");
  EXPECT_EQ(rows[at + 2], " 3 \u2554\u2550\u2557\u263A\u2592");
  EXPECT_EQ(rows[at + 4], " 5 five");
  const auto coloured = pane.rows(true);
  EXPECT_TRUE(bright_white(e2e::sgr_before(coloured[at + 2], "3")))
      << coloured[at + 2];
  EXPECT_FALSE(bright_white(e2e::sgr_before(coloured[at + 1], "2")))
      << coloured[at + 1];
}

struct HelpCase {
  const char* program;
  const char* tail;
  const char* first_page;   // a line of the first page
  const char* second_page;  // the last line of the second page
};

class WineHelp : public WineConsole,
                 public ::testing::WithParamInterface<HelpCase> {};

TEST_P(WineHelp, WaitsAtMoreForAKeyThenEnds) {
  const HelpCase& c = GetParam();
  Pane pane(dir_.path(), "C.UTF-8");
  ASSERT_TRUE(pane.started());
  pane.type_line("clear; " + wine(c.program, c.tail) + "; echo END-$((6*7))");
  ASSERT_TRUE(pane.wait_for("--More--"));
  EXPECT_TRUE(pane.wait_for(c.first_page));
  // The key wait holds: nothing more comes until a key is pressed.
  for (const std::string& row : pane.rows()) {
    EXPECT_EQ(row.find(c.second_page), std::string::npos) << row;
    EXPECT_EQ(row.find("END-42"), std::string::npos) << row;
  }
  pane.press("Space");
  EXPECT_TRUE(pane.wait_for(c.second_page));
  EXPECT_TRUE(pane.wait_for("END-42"));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WineHelp,
    ::testing::Values(HelpCase{"txtswap", "", "TXTSWAP - (C) 2026",
                               "  UPPERCASE."},
                      HelpCase{"daydir", "?", "DAYDIR.EXE - (C) 2026",
                               "Default Format:  YYYYMMDD"}),
    [](const ::testing::TestParamInfo<HelpCase>& p) {
      return std::string(p.param.program);
    });

}  // namespace
