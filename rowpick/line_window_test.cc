// Tests of the line window: which rows are printed for which requested line
// and file length, the too-short message, the colours of the rows on the
// screen, and row numbers beyond the 32-bit range.
#include "rowpick/line_window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/console.h"
#include "common/test_support.h"
#include "rowpick/run_on_memory_host.h"

namespace rowpick {
namespace {

// Most tests here run the whole program against a host held in memory, with a small CONFIG.SYS and
// a command tail, and compare what comes out. The table checks the exact bytes for each mix of
// file length and requested line. The colour tests read the cells of the memory screen instead,
// since attributes do not show in the output text. The last two call the row number and window
// functions directly.
constexpr const char* kFiveLines = "A\r\nB\r\nC\r\nD\r\nE\r\n";
constexpr const char* kThreeLines = "A\r\nB\r\nC\r\n";

struct WindowCase {
  const char* file;
  const char* tail;
  const char* output;
};

// GoogleTest finds this overload by argument type and shows the tail when a case fails, in place
// of the raw bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.tail; }

class WindowTable : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowTable, PrintsTheRowsAroundTheRequestedLine) {
  const WindowCase& c = GetParam();
  host::MemoryHost host;
  prepare(host);
  host.add_file("C:\\WORK\\CONFIG.SYS", c.file);
  EXPECT_EQ(run_rowpick(host, c.tail), c.output);
  // Holds for both endings, rows or message, so each path must have closed the input file.
  EXPECT_EQ(host.open_handles(), 0);
}

// With five lines and request 1, reading stops after three lines, leaving two empty slots above A,
// B and C for rows -1 to 3. Request 5 reads all five and pads twice for rows 6 and 7; request 6
// finds 5 < 6 and gives the message. A tail without a number counts as request 0. Request 0 on an
// empty file is not too short, because 0 < 0 is false, so five empty rows appear.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowTable,
    ::testing::Values(
        WindowCase{kFiveLines, "CONFIG.SYS 2",
                   " 0 \r\n 1 A\r\n 2 B\r\n 3 C\r\n 4 D\r\n"},
        WindowCase{kFiveLines, "CONFIG.SYS 1",
                   "-1 \r\n 0 \r\n 1 A\r\n 2 B\r\n 3 C\r\n"},
        WindowCase{kFiveLines, "CONFIG.SYS 4",
                   " 2 B\r\n 3 C\r\n 4 D\r\n 5 E\r\n 6 \r\n"},
        WindowCase{kFiveLines, "CONFIG.SYS 5",
                   " 3 C\r\n 4 D\r\n 5 E\r\n 6 \r\n 7 \r\n"},
        WindowCase{kFiveLines, "CONFIG.SYS 6",
                   "Invalid - File only contains 5 lines.\r\n"},
        WindowCase{kThreeLines, "CONFIG.SYS 3",
                   " 1 A\r\n 2 B\r\n 3 C\r\n 4 \r\n 5 \r\n"},
        WindowCase{kThreeLines, "CONFIG.SYS 4",
                   "Invalid - File only contains 3 lines.\r\n"},
        WindowCase{"", "CONFIG.SYS 1",
                   "Invalid - File only contains 0 lines.\r\n"},
        WindowCase{"", "CONFIG.SYS 0", "-2 \r\n-1 \r\n 0 \r\n 1 \r\n 2 \r\n"},
        WindowCase{kFiveLines, "CONFIG.SYS -2",
                   "-4 \r\n-3 \r\n-2 \r\n-1 \r\n 0 \r\n"},
        WindowCase{kFiveLines, "CONFIG.SYS -1",
                   "-3 \r\n-2 \r\n-1 \r\n 0 \r\n 1 A\r\n"},
        WindowCase{kFiveLines, "CONFIG.SYS ",
                   "-2 \r\n-1 \r\n 0 \r\n 1 A\r\n 2 B\r\n"},
        // A file without a line end after its last line, or ended by Ctrl-Z.
        WindowCase{"A\r\nB", "CONFIG.SYS 2",
                   " 0 \r\n 1 A\r\n 2 B\r\n 3 \r\n 4 \r\n"},
        WindowCase{"A\r\nB\r\n\x1A"
                   "C\r\n",
                   "CONFIG.SYS 3", "Invalid - File only contains 2 lines.\r\n"},
        // Requested lines at the ends of the 32-bit range.
        WindowCase{kFiveLines, "CONFIG.SYS 2147483647",
                   "Invalid - File only contains 5 lines.\r\n"},
        WindowCase{kFiveLines, "CONFIG.SYS -2147483648",
                   "-2147483650 \r\n-2147483649 \r\n-2147483648 \r\n"
                   "-2147483647 \r\n-2147483646 \r\n"}));

TEST(WindowColours, MiddleRowBrightWhiteOthersLightGrey) {
  host::MemoryHost host;
  host.set_current("WORK");
  host.add_file("C:\\WORK\\CONFIG.SYS", kFiveLines);
  run_rowpick(host, "CONFIG.SYS 3");
  const host::MemoryScreen& screen = host.memory_screen();
  for (int row = 1; row <= 5; ++row) {
    const int want = row == 3 ? 15 : 7;
    // Four columns cover a whole row such as " 3 C": blank, digit, blank, letter. The number must
    // therefore have the same colour as its text.
    for (int column = 1; column <= 4; ++column) {
      EXPECT_EQ(screen.cell(row, column).attribute, want)
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(screen.row_trimmed(3), " 3 C");
  // Row 5 is printed last in colour 7, so the highlight does not outlast the program.
  EXPECT_EQ(common::runtime().console.foreground, 7);
}

// Only print_window sets colours, so the message appears in the attribute already in force.
TEST(WindowColours, TooShortMessageKeepsTheColour) {
  host::MemoryHost host;
  host.set_current("WORK");
  host.add_file("C:\\WORK\\CONFIG.SYS", kThreeLines);
  run_rowpick(host, "CONFIG.SYS 9");
  EXPECT_EQ(host.memory_screen().row_trimmed(1),
            "Invalid - File only contains 3 lines.");
  EXPECT_EQ(host.memory_screen().cell(1, 1).attribute, 7);
}

// A line longer than the room after its row number starts on the next
// screen row; the number stays alone on its row.
TEST(WindowFit, LongLineStartsOnTheNextRow) {
  host::MemoryHost host;
  prepare(host);
  // The number " 1 " takes three columns, so 77 characters fill an 80-column row exactly and 78
  // are one too many. Request 1 also leaves row 3 empty, as the file has two lines.
  const std::string fits(77, 'x');
  const std::string too_long(78, 'y');
  host.add_file("C:\\WORK\\CONFIG.SYS", fits + "\r\n" + too_long + "\r\n");
  EXPECT_EQ(
      run_rowpick(host, "CONFIG.SYS 1"),
      "-1 \r\n 0 \r\n 1 " + fits + "\r\n 2 \r\n" + too_long + "\r\n 3 \r\n");
}

using RowNumberTest = common::RuntimeTest;

TEST_F(RowNumberTest, ListFormBeyondThe32BitRange) {
  host_.set_redirected(true, true);
  restart();
  // The first and third values lie one step outside the 32-bit range and take the branch that
  // builds the text by hand; -7 and 0 go through print_number. Both must look alike.
  for (const std::int64_t n : {std::int64_t{2147483648}, std::int64_t{-7},
                               std::int64_t{-2147483649}, std::int64_t{0}}) {
    print_row_number(n);
  }
  // Nothing separates the calls, so the two blanks before the 0 are the one that ends the previous
  // number and the one that stands in for a sign.
  EXPECT_EQ(host_.output(), " 2147483648 -7 -2147483649  0 ");
}

TEST_F(RowNumberTest, MoveWindowUpDropsTheOldestLine) {
  Window w{common::Text("1"), common::Text("2"), common::Text("3"),
           common::Text("4"), common::Text("5")};
  move_window_up(w, common::Text("6"));
  // Indexes count from 0, so w[0] is slot 1: the "1" is gone, "5" has moved from w[4] to w[3], and
  // the new line is last.
  EXPECT_EQ(w[0].view(), "2");
  EXPECT_EQ(w[3].view(), "5");
  EXPECT_EQ(w[4].view(), "6");
}

}  // namespace
}  // namespace rowpick
