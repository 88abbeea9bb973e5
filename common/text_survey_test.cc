// The look over a whole text on the in-memory host: a line longer than
// allowed, by the rules of line reading, the bytes that reading as text would
// drop, and the read position given back.
#include "common/text_survey.h"

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "common/test_support.h"

namespace common {
namespace {

class TextSurveyTest : public RuntimeTest {
 protected:
  TextSurvey survey(const std::string& bytes, std::size_t allowed) {
    host_.add_file("C:\\WORK\\A.TXT", bytes);
    open_input("A.TXT", 1);
    const TextSurvey result = survey_text(1, allowed);
    close_channel(1);
    return result;
  }
  // The longest line is exactly `longest` bytes: allowed, and one byte
  // less is not.
  void expect_longest(const std::string& bytes, std::size_t longest) {
    EXPECT_FALSE(survey(bytes, longest).longer_line);
    if (longest > 0) {
      EXPECT_TRUE(survey(bytes, longest - 1).longer_line);
    }
  }
};

TEST_F(TextSurveyTest, LongestLineAndForeignBytes) {
  const struct {
    std::string bytes;
    std::size_t longest;
    bool foreign;
  } cases[] = {
      {"", 0, false},
      {"AB\r\nABCD\r\nA", 4, false},
      {"ABC", 3, false},
      {"A\nB\nC\n", 6, false},      // line feeds alone stay in the line
      {"A\n\rB\r\n", 4, false},     // so does a CR right after a LF
      {"AB\r\n\nC\r\n", 2, false},  // the second LF starts a line
      {"A\n\r\nB\r\n", 5, false},   // CR LF right after a LF stays too
      {"AB\r\r\nC\r\n", 2, false},  // CR, then CR LF: an empty line
      {"A\r\n\x1a\x1a", 1, false},
      {std::string("A\r\n\0\0", 5), 1, false},
      {std::string("A\r\0\0\x1a\0\x1a", 7), 1, false},
      {"ABCDEF\x1a", 6, false},
      // Padding after the last line's end or after a Ctrl-Z: any run of
      // NUL, Ctrl-Z, CR and LF; its CR and LF bytes shape lines until a
      // Ctrl-Z.
      {"A\x1a\r\n", 1, false},
      {std::string("A\r\n\0\r\n", 6), 1, false},
      {std::string("AB\r\n\n\n\0\r\x1a\0\n\r", 12), 2, false},
      {std::string("AB\r\n\n\n\r\0", 8), 3, false},
      {std::string("A\r\0\0\n\0\x1a\x1a\r\n\0", 11), 1, false},
      {std::string("A\0B\r\n", 5), 0, true},
      {std::string("\0", 1), 0, true},
      {std::string("A\0", 2), 0, true},
      {std::string("A\r\n\0B", 5), 0, true},
      {std::string("A\r\n\0\r\nB\r\n", 9), 0, true},
      {std::string("A\n\0", 3), 0, true},
      {std::string("\xff\xfe"
                   "A\0\r\0\n\0",
                   8),
       0, true},  // UTF-16 of one line
      {"A\x1a"
       "B",
       0, true},
      {"A\x1a\r\n\tB", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(survey(c.bytes, 1000).foreign_bytes, c.foreign);
    if (!c.foreign) {
      expect_longest(c.bytes, c.longest);
    }
  }
}

TEST_F(TextSurveyTest, LinesAcrossBlocksAndTheReadPositionGivenBack) {
  // A line end split over two blocks of the file, a long last line, and a
  // NUL far beyond the first block.
  std::string bytes(65535, 'x');
  bytes += "\r\nAB\r\n" + std::string(70000, 'y');
  expect_longest(bytes, 70000);
  EXPECT_TRUE(survey(bytes + std::string(1, '\0') + "z", 100).foreign_bytes);

  host_.add_file("C:\\WORK\\B.TXT", "ONE\r\nTWO\r\n");
  open_input("B.TXT", 1);
  EXPECT_EQ(read_line(1), Text("ONE"));
  EXPECT_FALSE(survey_text(1, 3).longer_line);
  EXPECT_TRUE(survey_text(1, 2).longer_line);
  EXPECT_EQ(read_line(1), Text("TWO"));
  EXPECT_TRUE(at_end(1));
  close_channel(1);
}

}  // namespace
}  // namespace common
