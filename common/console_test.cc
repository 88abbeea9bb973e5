// The console on the in-memory host, cell by cell: the fit rule, wrapping,
// line ends and the scrolling of rows 1 to 24 under a fixed row 25, the
// control bytes, tabs, pictures, colours, rows, the redirected stream and
// the key wait.
#include "common/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "common/test_support.h"

namespace common {
namespace {

class ConsoleTest : public RuntimeTest {
 protected:
  host::MemoryScreen& screen() { return host_.memory_screen(); }
  const Console& console() { return runtime().console; }
  // Starts the console with the screen's cursor at a place.
  void start_at(int row, int column) {
    screen().set_start({row, column});
    restart();
  }
  // Fills the row from the cursor with n bytes of 'x', as one item.
  static void filler(int n) {
    print_text(Text(std::string(static_cast<std::size_t>(n), 'x')));
  }
  void expect_cursor(int row, int column) {
    EXPECT_EQ(console().row, row);
    EXPECT_EQ(console().column, column);
  }
};

// Where an item starts after a number of columns already used on row 1.
TEST_F(ConsoleTest, FitRuleStartsANewRowOnlyWhenTheItemDoesNotFit) {
  struct Case {
    int used;         // columns printed before the item
    int number;       // the item: a number's list form...
    int text_length;  // ...or, when above 0, a text of this many bytes
    int row;          // where its first byte lands
    int column;
  };
  const Case cases[] = {
      {76, 5, 0, 1, 77},  // 3 bytes in the 4 columns left
      {78, 5, 0, 2, 1},   // 3 bytes in 2 columns: next row
      {77, 5, 0, 1, 78},  // exactly the room left
      {4, 0, 76, 1, 5},   // after the list form of 10: stays
      {4, 0, 77, 2, 1},   // one byte more: next row
      {0, 0, 100, 1, 1},  // longer than a row at column 1: no new row
      {4, 0, 100, 2, 1},  // longer than a row at column 5: new row first
      {80, 5, 0, 2, 1},   // a full row has no room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "used " << c.used << " number "
                                    << c.number << " text " << c.text_length);
    screen().clear(1, 25, 7);
    start_at(1, 1);
    if (c.used > 0) {
      filler(c.used);
    }
    if (c.text_length > 0) {
      print_text(
          Text(std::string(static_cast<std::size_t>(c.text_length), 'T')));
      EXPECT_EQ(screen().cell(c.row, c.column).code, 'T');
    } else {
      print_number(c.number);
      EXPECT_EQ(screen().cell(c.row, c.column + 1).code, '0' + c.number);
    }
  }
}

TEST_F(ConsoleTest, LongTextWrapsOntoTheFollowingRows) {
  print_text(Text(std::string(100, 'a')), Follow::kLineEnd);
  EXPECT_EQ(screen().row_text(1), std::string(80, 'a'));
  EXPECT_EQ(screen().row_trimmed(2), std::string(20, 'a'));
  expect_cursor(3, 1);

  // At column 5 the item first moves to a new row, then wraps.
  start_at(10, 1);
  filler(4);
  print_text(Text(std::string(100, 'b')));
  EXPECT_EQ(screen().row_trimmed(10), "xxxx");
  EXPECT_EQ(screen().row_text(11), std::string(80, 'b'));
  EXPECT_EQ(screen().row_trimmed(12), std::string(20, 'b'));
}

TEST_F(ConsoleTest, FullRowThenLineEndTakesOneRow) {
  print_text(Text(std::string(80, 'a')), Follow::kLineEnd);
  expect_cursor(2, 1);
  print_text("next");
  EXPECT_EQ(screen().row_trimmed(2), "next");
  // A full row shows its cursor on the last column.
  start_at(5, 1);
  filler(80);
  expect_cursor(5, 81);
  EXPECT_EQ(screen().shown_cursor().column, 80);
}

TEST_F(ConsoleTest, LineEndOnRow24ScrollsRows1To24AndKeepsRow25) {
  print_text("first line", Follow::kLineEnd);
  print_text("second line");
  set_row(25);
  print_text("FOOTER");
  set_row(24);  // the column stays where "FOOTER" ended
  print_text("last");
  set_colour(31);
  console_new_line();
  EXPECT_EQ(screen().row_trimmed(1), "second line");
  EXPECT_EQ(screen().row_trimmed(23), std::string(17, ' ') + "last");
  EXPECT_EQ(screen().row_trimmed(24), "");
  EXPECT_EQ(screen().cell(24, 1).attribute, 0x8F);  // blanks in the attribute
  EXPECT_EQ(screen().row_trimmed(25), std::string(11, ' ') + "FOOTER");
  expect_cursor(24, 1);

  // On row 25 a line end acts as on row 24: rows 1 to 24 scroll.
  set_colour(7);
  set_row(25);
  print_text("!");
  console_new_line();
  EXPECT_EQ(screen().row_trimmed(22), std::string(17, ' ') + "last");
  EXPECT_EQ(screen().row_trimmed(25), "!" + std::string(10, ' ') + "FOOTER");
  expect_cursor(24, 1);
}

TEST_F(ConsoleTest, ControlBytesActOnTheScreen) {
  struct Case {
    int row, column;  // cursor before
    std::uint8_t byte;
    int to_row, to_column;  // cursor after
  };
  const Case cases[] = {
      {3, 5, 7, 3, 5},    // bell: the cursor stays
      {3, 1, 9, 3, 9},    // tab to the next stop
      {3, 9, 9, 3, 17},   // at least one blank
      {3, 79, 9, 3, 81},  // the last stop is 81
      {3, 81, 9, 4, 9},   // a full row: new line, then the blanks
      {3, 5, 10, 4, 1},   // 10 and 13: new line
      {3, 5, 13, 4, 1},     {3, 5, 11, 1, 1},  // home
      {3, 5, 28, 3, 6},                        // right
      {3, 80, 28, 4, 1},  // right from the last column: next row
      {3, 81, 28, 4, 1},    {24, 80, 28, 24, 80},  // not from row 24 or 25
      {25, 80, 28, 25, 80}, {3, 5, 29, 3, 4},      // left
      {3, 1, 29, 2, 80},  // left from column 1: the row above
      {1, 1, 29, 1, 1},   // not on row 1 or 25
      {25, 1, 29, 25, 1},   {3, 5, 30, 2, 5},  // up
      {1, 5, 30, 1, 5},     {25, 5, 30, 25, 5},
      {3, 5, 31, 4, 5},  // down
      {24, 5, 31, 24, 5},   {25, 5, 31, 25, 5},
      {3, 5, 27, 3, 6},  // 27 is a glyph
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << int{c.byte} << " at " << c.row
                                    << "," << c.column);
    start_at(c.row, std::min(c.column, 80));
    if (c.column == 81) {
      filler(80 - std::min(c.column, 80) + 1);
    }
    console_put(c.byte);
    expect_cursor(c.to_row, c.to_column);
  }
  EXPECT_EQ(screen().bells(), 1);
}

TEST_F(ConsoleTest, GlyphBytesAreStoredAndTabPrintsBlanks) {
  set_colour(15);
  const std::uint8_t bytes[] = {0, 1, 6, 8, 14, 26, 27, 127, 200, 255};
  for (const std::uint8_t b : bytes) {
    console_put(b);
  }
  const std::string glyphs = {'\0',   '\1',   '\6',   '\x08', '\x0e',
                              '\x1a', '\x1b', '\x7f', '\xc8', '\xff'};
  EXPECT_EQ(screen().row_text(1).substr(0, glyphs.size()), glyphs);
  EXPECT_EQ(screen().cell(1, 1).attribute, 15);
  console_put(9);
  EXPECT_EQ(screen().row_text(1).substr(10, 6), std::string(6, ' '));
  EXPECT_EQ(screen().cell(1, 16).attribute, 15);
}

TEST_F(ConsoleTest, FormFeedClearsRows1To24InTheAttribute) {
  print_text("top");
  set_row(25);
  print_text("bottom");
  set_colour(1);
  console_put(12);
  EXPECT_EQ(screen().row_trimmed(1), "");
  EXPECT_EQ(screen().cell(24, 80).attribute, 1);
  EXPECT_EQ(screen().row_trimmed(25), "   bottom");
  expect_cursor(1, 1);
}

TEST_F(ConsoleTest, TabToMovesToTheColumnOrToTheNextRow) {
  struct Case {
    int column;  // before
    int n;
    int rows_down;
    int to_column;
  };
  const Case cases[] = {
      {1, 13, 0, 13}, {20, 13, 1, 13}, {13, 13, 0, 13}, {5, 0, 1, 1},
      {1, -4, 0, 1},  {1, 93, 0, 13},  {81, 81, 1, 1},  {80, 80, 0, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "column " << c.column << " tab_to " << c.n);
    screen().clear(1, 25, 7);
    start_at(5, 1);
    filler(c.column - 1);
    tab_to(c.n);
    expect_cursor(5 + c.rows_down, c.to_column);
    // The blanks overwrite nothing but the cells they pass.
    EXPECT_EQ(screen().row_trimmed(5), std::string(c.column - 1, 'x'));
  }
}

TEST_F(ConsoleTest, PrintUsingFillsFieldsAndEndsTheLine) {
  struct Case {
    const char* picture;
    std::int32_t first;
    std::int32_t second;
    const char* line;
  };
  const Case cases[] = {
      {"Error ##:####", 5, 0, "Error  5:   0"},
      {"Error ##:####", 7, 0, "Error  7:   0"},
      {"Error ##:####", 53, 0, "Error 53:   0"},
      {"Error ##:####", 100, 0, "Error %100:   0"},
      {"###,###", -12, -999, "-12,%-999"},
      {"[#] and [#] end", 0, 9, "[0] and [9] end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    screen().clear(1, 25, 7);
    start_at(1, 1);
    print_using(c.picture, {c.first, c.second});
    EXPECT_EQ(screen().row_trimmed(1), c.line);
    expect_cursor(2, 1);
  }
  // After the last number: the literals up to the next field.
  start_at(5, 1);
  print_using("A ## B ## C", {1});
  EXPECT_EQ(screen().row_trimmed(5), "A  1 B");
  // The fit rule does not apply: a picture continues on the row.
  start_at(7, 1);
  filler(78);
  print_using("####", {1});
  EXPECT_EQ(screen().row_text(7), std::string(78, 'x') + "  ");
  EXPECT_EQ(screen().row_trimmed(8), " 1");
  expect_cursor(9, 1);
}

TEST_F(ConsoleTest, MisuseRaisesError5) {
  EXPECT_EQ(error_of([] { print_using("no field", {1}); }), 5);
  EXPECT_EQ(error_of([] { print_using("", {1}); }), 5);
  EXPECT_EQ(error_of([] { set_colour(32); }), 5);
  EXPECT_EQ(error_of([] { set_colour(-1); }), 5);
  EXPECT_EQ(error_of([] { set_row(0); }), 5);
  EXPECT_EQ(error_of([] { set_row(26); }), 5);
  EXPECT_EQ(screen().row_trimmed(1), "");
}

TEST_F(ConsoleTest, ColourSetsTheAttributeAndRowKeepsTheColumn) {
  struct Case {
    int foreground;
    std::uint8_t attribute;
  };
  for (const Case c : {Case{7, 0x07}, Case{15, 0x0F}, Case{31, 0x8F},
                       Case{16, 0x80}, Case{0, 0x00}}) {
    set_colour(c.foreground);
    EXPECT_EQ(console().attribute, c.attribute) << c.foreground;
  }
  set_colour(15);
  print_text("hi");
  set_colour(7);
  EXPECT_EQ(screen().cell(1, 1).attribute, 0x0F);  // what was shown keeps it
  filler(78);
  set_row(25);
  expect_cursor(25, 81);
  set_row(1);
  expect_cursor(1, 81);
}

TEST_F(ConsoleTest, StartsWhereTheScreenHasTheCursorWhenFirstUsed) {
  start_at(17, 42);
  EXPECT_EQ(screen().cursor_asks(), 0)
      << "a run that shows nothing asks nothing";
  EXPECT_EQ(console().attribute, 7);
  set_colour(15);
  print_text("here");
  EXPECT_EQ(screen().cursor_asks(), 1);
  expect_cursor(17, 46);
  EXPECT_EQ(screen().row_trimmed(17), std::string(41, ' ') + "here");
  EXPECT_EQ(screen().cell(17, 42).attribute, 15);
}

class RedirectedConsoleTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    host_.set_redirected(true, false);
    restart();
  }
};

TEST_F(RedirectedConsoleTest, StreamGetsTheBytesAndCrLfForLineEnds) {
  print_text("ab");
  set_colour(15);
  set_row(3);
  print_number(-3, Follow::kLineEnd);
  print_text(Text(std::string("x\ry\nz\0w", 7)), Follow::kLineEnd);
  print_number(std::numeric_limits<std::int32_t>::min());
  print_number(0);
  print_number(std::int16_t{120}, Follow::kLineEnd);
  tab_to(5);
  print_using("Error ##:####", {53, 0});
  EXPECT_EQ(host_.output(),
            "ab-3 \r\nx\r\ny\r\nzw\r\n-2147483648  0  120 \r\n    Error "
            "53:   0\r\n");
  EXPECT_EQ(screen().row_trimmed(1), "");
  EXPECT_EQ(screen().row_trimmed(3), "");
}

TEST_F(RedirectedConsoleTest, FitRuleUsesTheStreamColumn) {
  struct Case {
    std::string before;  // printed as one item
    int length;          // of the next item
    bool new_line;       // started before it
  };
  const Case cases[] = {
      {std::string(78, 'x'), 3, true},
      {std::string(77, 'x'), 3, false},
      {"\t", 72, false},  // the tab moves the stream column to 9
      {"\t", 73, true},
      {"a\x0b", 80, false},              // 11 and 12 bring it back to 1
      {std::string(200, 'x'), 1, true},  // no row break however long
      {"", 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before.size() << " then " << c.length);
    restart();
    const std::string item(static_cast<std::size_t>(c.length), 'i');
    print_text(Text(c.before));
    const std::size_t at = host_.output().size();
    print_text(Text(item));
    EXPECT_EQ(host_.output().substr(at), (c.new_line ? "\r\n" : "") + item);
  }
}

TEST_F(ConsoleTest, WaitKeyTakesAWaitingKeyOrReturnsEmpty) {
  EXPECT_TRUE(wait_key().empty());
  host_.queue_key("a");
  host_.queue_key(std::string("\0H", 2));
  EXPECT_EQ(wait_key().view(), "a");
  EXPECT_EQ(wait_key().view(), std::string_view("\0H", 2));
  EXPECT_TRUE(wait_key().empty());
}

TEST_F(ConsoleTest, WaitKeyOnRedirectedInputReadsBytesThenEnds) {
  host_.set_redirected(false, true);
  host_.set_stdin("x\n");
  restart();
  EXPECT_EQ(wait_key().view(), "x");
  EXPECT_EQ(wait_key().view(), "\n");
  EXPECT_EQ(host_.finished(), 0);
  EXPECT_THROW(wait_key(), ProgramEnd);
  EXPECT_EQ(host_.finished(), 1);
}

}  // namespace
}  // namespace common
