// Tests of the help screen on the in-memory screen: where "--More--" stands
// and in which colour, the second page after a key, and the full-width
// line taking exactly one row.
#include "daydir/help_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "daydir/run_on_memory_host.h"

namespace daydir {
namespace {

// Blinking bright white on black.
constexpr std::uint8_t kBlinkingWhite = 128 + 15;

class HelpScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare(host_);
    host_.set_redirected(false, false);
  }
  host::MemoryScreen& screen() { return host_.memory_screen(); }
  host::MemoryHost host_;
};

class FirstPage : public HelpScreen,
                  public ::testing::WithParamInterface<int> {};

TEST_P(FirstPage, EndsWithMoreOnRow23WhereverItBegan) {
  // Standard input at its end: the key wait ends the program, leaving the
  // first page on the screen.
  host_.set_redirected(false, true);
  screen().set_start({GetParam(), 1});
  run_daydir(host_, "ddmonyy ? l");
  EXPECT_EQ(screen().row_trimmed(23), "--More--");
  EXPECT_EQ(screen().cell(23, 1).attribute, kBlinkingWhite);
  EXPECT_EQ(screen().row_trimmed(22), "   the directory.");
  // Lines of 78 and 79 characters take one row each.
  EXPECT_EQ(screen().row_trimmed(18),
            "   Adding a /c to the command line will change into the "
            "directory after it has");
  EXPECT_EQ(screen().row_trimmed(19),
            "   been created.  This helps facilitate copying of files from "
            "other directories");
  EXPECT_TRUE(host_.file_names().empty());
  EXPECT_FALSE(host_.has_directory("C:\\WORK\\22MAR99"));
}

INSTANTIATE_TEST_SUITE_P(StartRows, FirstPage, ::testing::Values(1, 12, 24));

TEST_F(HelpScreen, TitleStartsInColumn6) {
  host_.set_redirected(false, true);
  run_daydir(host_, "?");
  EXPECT_EQ(screen().row_text(1).substr(0, 16), "     DAYDIR.EXE ");
  EXPECT_EQ(screen().row_trimmed(1),
            "     DAYDIR.EXE - (C) 2026 Batch Tools Project  Version 1.21");
  EXPECT_EQ(screen().row_trimmed(16),
            "      yyyy = year in four digit format (cannot be used with "
            "\"mon\" format)");
}

TEST_F(HelpScreen, AKeyShowsTheSecondPageInLightGrey) {
  host_.queue_key("x");
  run_daydir(host_, "?");
  // The 14 lines of the second page each scroll the text area once after
  // "--More--": it ends on row 9 with the second page below it.
  EXPECT_EQ(screen().row_trimmed(9), "--More--");
  EXPECT_EQ(screen().cell(9, 1).attribute, kBlinkingWhite);
  EXPECT_EQ(screen().row_trimmed(10),
            "   Adding a /f to the command line will force the creation of "
            "the directory, if");
  EXPECT_EQ(screen().cell(10, 1).attribute, 7);
  // The 80-character line fills row 11 and the next line starts on row 12.
  EXPECT_EQ(screen().row_text(11),
            "   the directory already exists, a number will be appended - "
            ".001 to .999.  This");
  EXPECT_EQ(screen().row_trimmed(12),
            "   will allow a maximum of 1000 directories created on a given "
            "day.");
  EXPECT_EQ(screen().row_trimmed(23), "Default Format:  YYYYMMDD");
  EXPECT_EQ(screen().row_trimmed(24), "");
}

}  // namespace
}  // namespace daydir
