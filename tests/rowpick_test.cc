// End-to-end tests of the built ROWPICK in scratch directories: the window
// for the documented examples, the forms of the line number and of the file
// name, the help screen and the not-found message byte for byte, the
// failures that end silently, the fit rule, and the line-end bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace {

const std::string kFiveLines = "A\r\nB\r\nC\r\nD\r\nE\r\n";

const std::string kHelp =
    "ROWPICK.EXE - (C) 2026 Batch Tools Project  Version 1.1\r\n"
    "\r\n"
    "Searches through a file for a specific line number.\r\n"
    "\r\n"
    "Usage:\r\n"
    "   ROWPICK <filename.ext> x\r\n"
    "      Where filename.ext is an 8.3 format file name and x is the line "
    "number\r\n"
    "      to return.\r\n"
    "\r\n"
    "Example:\r\n"
    "   ROWPICK CONFIG.SYS 2\r\n"
    "      The result returned would be the contents of the second line of "
    "the\r\n"
    "      CONFIG.SYS file.\r\n";

class Rowpick : public ::testing::Test {
 protected:
  // Runs rowpick in the scratch directory; every run ends with status 0
  // and writes nothing to standard error.
  std::string pick(const std::vector<std::string>& args) {
    const e2e::Run r = e2e::run_in(dir_, "rowpick", args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    return r.out;
  }
  e2e::Scratch dir_;
};

struct Case {
  std::string file;  // the bytes of CONFIG.SYS
  std::string tail;  // one argument, as typed
  std::string out;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.tail << '"'; }

class RowpickWindow : public Rowpick,
                      public ::testing::WithParamInterface<Case> {};

TEST_P(RowpickWindow, PrintsTheNumberedRows) {
  dir_.write("CONFIG.SYS", GetParam().file);
  EXPECT_EQ(pick({GetParam().tail}), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RowpickWindow,
    ::testing::Values(
        Case{kFiveLines, "CONFIG.SYS 2",
             " 0 \r\n 1 A\r\n 2 B\r\n 3 C\r\n 4 D\r\n"},
        Case{kFiveLines, "CONFIG.SYS 1",
             "-1 \r\n 0 \r\n 1 A\r\n 2 B\r\n 3 C\r\n"},
        Case{"A\r\nB\r\nC\r\n", "CONFIG.SYS 3",
             " 1 A\r\n 2 B\r\n 3 C\r\n 4 \r\n 5 \r\n"},
        Case{"A\r\nB\r\nC\r\n", "CONFIG.SYS 4",
             "Invalid - File only contains 3 lines.\r\n"},
        Case{"", "CONFIG.SYS 1", "Invalid - File only contains 0 lines.\r\n"},
        Case{"", "CONFIG.SYS 0", "-2 \r\n-1 \r\n 0 \r\n 1 \r\n 2 \r\n"},
        Case{kFiveLines, "CONFIG.SYS 0",
             "-2 \r\n-1 \r\n 0 \r\n 1 A\r\n 2 B\r\n"},
        Case{kFiveLines, "CONFIG.SYS -1",
             "-3 \r\n-2 \r\n-1 \r\n 0 \r\n 1 A\r\n"},
        Case{kFiveLines, "CONFIG.SYS -2",
             "-4 \r\n-3 \r\n-2 \r\n-1 \r\n 0 \r\n"},
        // No number after the blank: line 0.
        Case{kFiveLines, "CONFIG.SYS ",
             "-2 \r\n-1 \r\n 0 \r\n 1 A\r\n 2 B\r\n"},
        // Number forms.
        Case{kFiveLines, "CONFIG.SYS X",
             "-2 \r\n-1 \r\n 0 \r\n 1 A\r\n 2 B\r\n"},
        Case{kFiveLines, "CONFIG.SYS 2 3",
             "Invalid - File only contains 5 lines.\r\n"},
        Case{kFiveLines, "CONFIG.SYS &H4",
             " 2 B\r\n 3 C\r\n 4 D\r\n 5 E\r\n 6 \r\n"},
        Case{kFiveLines, "CONFIG.SYS 2.5",
             " 0 \r\n 1 A\r\n 2 B\r\n 3 C\r\n 4 D\r\n"},
        Case{kFiveLines, "CONFIG.SYS 3.5",
             " 2 B\r\n 3 C\r\n 4 D\r\n 5 E\r\n 6 \r\n"},
        // Name forms: lower case, several blanks before the number.
        Case{kFiveLines, "config.sys 2",
             " 0 \r\n 1 A\r\n 2 B\r\n 3 C\r\n 4 D\r\n"},
        Case{kFiveLines, "CONFIG.SYS   2",
             " 0 \r\n 1 A\r\n 2 B\r\n 3 C\r\n 4 D\r\n"},
        // The ends of the 32-bit range.
        Case{kFiveLines, "CONFIG.SYS 2147483647",
             "Invalid - File only contains 5 lines.\r\n"},
        Case{kFiveLines, "CONFIG.SYS -2147483648",
             "-2147483650 \r\n-2147483649 \r\n-2147483648 \r\n-2147483647 "
             "\r\n-2147483646 \r\n"}));

// *2 3* is line 23 and *&H10* line 16: seen in a file long enough.
TEST_F(Rowpick, NumberFormsReachFarLines) {
  std::string file;
  for (int i = 1; i <= 30; ++i) {
    // Appended piece by piece: a joined temporary trips a false overlap
    // warning of the optimiser.
    file += "L";
    file += std::to_string(i);
    file += "\r\n";
  }
  dir_.write("CONFIG.SYS", file);
  EXPECT_EQ(pick({"CONFIG.SYS 2 3"}),
            " 21 L21\r\n 22 L22\r\n 23 L23\r\n 24 L24\r\n 25 L25\r\n");
  EXPECT_EQ(pick({"CONFIG.SYS", "&H10"}),
            " 14 L14\r\n 15 L15\r\n 16 L16\r\n 17 L17\r\n 18 L18\r\n");
}

TEST_F(Rowpick, SeparateArgumentsFormTheSameTail) {
  dir_.write("CONFIG.SYS", kFiveLines);
  EXPECT_EQ(pick({"config.sys", "2"}), pick({"CONFIG.SYS 2"}));
}

// A host file whose own name is longer than 8.3 is found under its 8.3 form.
TEST_F(Rowpick, LongHostNamesAreFoundUnderTheir83Names) {
  dir_.write("report.text", "first\r\nsecond\r\n");
  dir_.write("longfilename", "one\r\n");
  EXPECT_EQ(pick({"REPORT.TEX 2"}),
            " 0 \r\n 1 first\r\n 2 second\r\n 3 \r\n 4 \r\n");
  EXPECT_EQ(pick({"report.text 2"}),
            " 0 \r\n 1 first\r\n 2 second\r\n 3 \r\n 4 \r\n");
  EXPECT_EQ(pick({"LONGFILE.NAM 1"}), "-1 \r\n 0 \r\n 1 one\r\n 2 \r\n 3 \r\n");
}

TEST_F(Rowpick, HelpScreenOnRedirectedOutput) {
  dir_.write("CONFIG.SYS", kFiveLines);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"?"},
                                             {"/?"},
                                             {"CONFIG.SYS"},
                                             {"CONFIG.SYS", "?"},
                                             {"CON?IG.SYS 2"},
                                             {"NOFILE.TXT 2?"}}) {
    EXPECT_EQ(pick(args), kHelp) << ::testing::PrintToString(args);
  }
}

TEST_F(Rowpick, MissingFileIsNamedWithTheBlankThatFollowedIt) {
  EXPECT_EQ(pick({"nofile.txt 2"}), "File Not Found - NOFILE.TXT \r\n");
  EXPECT_EQ(pick({"nofile.txt   2"}), "File Not Found - NOFILE.TXT \r\n");
  EXPECT_EQ(pick({"nofile.txt "}), "File Not Found - NOFILE.TXT\r\n");
}

TEST_F(Rowpick, OtherFailuresEndSilently) {
  dir_.write("CONFIG.SYS", kFiveLines);
  dir_.write("A.TXT", kFiveLines);
  for (const char* tail :
       {"*.TXT 2", "CONFIG.SYS 99999999999", "CONFIG.SYS 1.5%",
        "NODIR/CONFIG.SYS 2", "A..B 2", "99999999999"}) {
    EXPECT_EQ(pick({tail}), "") << tail;
  }
}

// A line beyond the longest text (32767 bytes) cannot be read: the run ends
// without output, also when the line lies inside the window.
TEST_F(Rowpick, LineBeyondTheTextLimitEndsSilently) {
  dir_.write("CONFIG.SYS", "A\r\n" + std::string(40000, 'x') + "\r\nC\r\n");
  EXPECT_EQ(pick({"CONFIG.SYS 1"}), "");
}

TEST_F(Rowpick, DirectoryIsRefusedSilently) {
  std::filesystem::create_directory(dir_.path() / "SUB");
  EXPECT_EQ(pick({"SUB 1"}), "");
}

// The row number is one item and the line another: a line longer than the
// room left after its number starts on a new output row.
TEST_F(Rowpick, LongLineMovesPastItsRowNumber) {
  const std::string fits(77, 'x');
  const std::string too_long(78, 'y');
  const std::string wide(200, 'z');
  dir_.write("CONFIG.SYS", fits + "\r\n" + too_long + "\r\n" + wide + "\r\n");
  EXPECT_EQ(pick({"CONFIG.SYS 2"}), " 0 \r\n 1 " + fits + "\r\n 2 \r\n" +
                                        too_long + "\r\n 3 \r\n" + wide +
                                        "\r\n 4 \r\n");
}

// CR alone ends a line, LF alone stays in it (and shows as a line end on
// the stream), NUL is dropped, Ctrl-Z ends the file.
TEST_F(Rowpick, LineEndBytesOfTheFile) {
  dir_.write("CONFIG.SYS",
             std::string("A\rB\r\nC\nD\r\nE\0F\r\n\x1AG\r\nH\r\n", 22));
  EXPECT_EQ(pick({"CONFIG.SYS 3"}),
            " 1 A\r\n 2 B\r\n 3 C\r\nD\r\n 4 EF\r\n 5 \r\n");
  EXPECT_EQ(pick({"CONFIG.SYS 5"}),
            "Invalid - File only contains 4 lines.\r\n");
}

TEST_F(Rowpick, LinesEndingInLineFeedsAloneAreOneLine) {
  dir_.write("CONFIG.SYS", "A\nB\nC\n");
  EXPECT_EQ(pick({"CONFIG.SYS 2"}),
            "Invalid - File only contains 1 lines.\r\n");
}

}  // namespace
