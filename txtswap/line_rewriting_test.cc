// The matching rules of the find and replace, one line at a time, and both
// passes over a copy on the in-memory host: line ends, empty lines, Ctrl-Z.
#include "txtswap/line_rewriting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/test_support.h"
#include "txtswap/program_values.h"

namespace txtswap {
namespace {

using common::error_of;
using common::Text;

class RewriteLineTest : public common::RuntimeTest {
 protected:
  std::string rewrite(const std::string& line, const std::string& find,
                      const std::string& replacement) {
    Text output;
    rewrite_line(Text(line), Text(find), Text(replacement), output);
    return std::string(output.view());
  }
};

struct RewriteCase {
  const char* what;
  std::string line;
  std::string find;
  std::string replacement;
  std::string expected;
};

TEST_F(RewriteLineTest, MatchingRules) {
  const RewriteCase cases[] = {
      {"every match, bytes between kept", "abcb", "B", "XY", "aXYcXY"},
      {"matches do not overlap", "AAA", "AA", "R", "RA"},
      {"no match past the end of the line", "xAB", "ABC", "R", "xAB"},
      {"find text longer than the line", "ab", "ABCD", "R", "ab"},
      {"lower, mixed and upper case all match", "foo Foo fOO FOO", "FOO", "BAR",
       "BAR BAR BAR BAR"},
      {"the rest of the line keeps its case", "\\\\myserver\\apps",
       "\\\\MYSERVER\\", "\\\\NEWSERVER\\", "\\\\NEWSERVER\\apps"},
      {"a failed candidate does not skip a match", "AAB", "AB", "R", "AR"},
      {"candidates of both cases in turn", "aXaXAb", "AB", "R", "aXaXR"},
      {"a match at the very end", "xxab", "AB", "R", "xxR"},
      {"a replacement with a leading blank", "xay", "A", " Z Z", "x Z Zy"},
      {"only a to z are folded", "a{b", "A[B", "R", "a{b"},
      {"bytes 128 to 255 are not folded", "\xe4x\xc4x", "\xc4X", "R", "\xe4xR"},
      {"a lower-case find text never matches a letter", "abc", "b", "R", "abc"},
      {"an empty line stays empty", "", "A", "R", ""},
      {"control bytes match as they are", "a\tb\x01", "\tB\x01", "R", "aR"},
  };
  for (const RewriteCase& c : cases) {
    EXPECT_EQ(rewrite(c.line, c.find, c.replacement), c.expected) << c.what;
  }
}

// Matches at every place of lines long enough to be searched sixteen
// positions at a time, near a false start (the first byte met, not the
// second), for find texts of one and of two bytes.
TEST_F(RewriteLineTest, MatchesAtEveryPlaceOfALongLine) {
  for (std::size_t length = 15; length <= 48; ++length) {
    for (std::size_t at = 0; at + 2 <= length; ++at) {
      SCOPED_TRACE(testing::Message() << length << " " << at);
      std::string line(length, 'x');
      line[at] = at % 2 == 0 ? 'a' : 'A';
      line[at + 1] = at % 2 == 0 ? 'B' : 'b';
      if (at >= 2) {
        line[at - 2] = 'A';  // a false start: "Ax"
      }
      const std::string two = line.substr(0, at) + "R" + line.substr(at + 2);
      EXPECT_EQ(rewrite(line, "AB", "R"), two);
      std::string one;
      for (const char c : line) {
        one += c == 'a' || c == 'A' ? std::string("R") : std::string(1, c);
      }
      EXPECT_EQ(rewrite(line, "A", "R"), one);
    }
  }
}

TEST_F(RewriteLineTest, LongLineInOnePass) {
  const std::string line(20000, 'a');
  EXPECT_EQ(rewrite(line, "A", "B"), std::string(20000, 'B'));
}

TEST_F(RewriteLineTest, EmptyFindTextFillsTheStore) {
  EXPECT_EQ(error_of([&] { rewrite("X", "", "R"); }), 14);
  EXPECT_EQ(error_of([&] { EXPECT_EQ(rewrite("", "", "R"), ""); }), 0);
}

TEST_F(RewriteLineTest, GrowingLineRunsOutOfStoreBeforeTheLengthLimit) {
  const std::string line(20000, 'a');
  EXPECT_EQ(error_of([&] { rewrite(line, "A", "XY"); }), 14);
  // Matches grow the output near the limit; the unmatched bytes after them
  // still fill the store before the output could pass 32767 bytes.
  const std::string tail_unmatched =
      std::string(100, 'b') + std::string(13000, 'x');
  EXPECT_EQ(
      error_of([&] { rewrite(tail_unmatched, "B", std::string(200, 'Y')); }),
      14);
}

// The copy and the target on the in-memory host, in C:\WORK.
class PassTest : public common::RuntimeTest {
 protected:
  static constexpr const char* kCopy = "C:\\WORK\\~TXTSWAP.TMP";
  static constexpr const char* kTarget = "C:\\WORK\\T.TXT";

  std::string replace(const std::string& copy, const std::string& find,
                      const std::string& replacement) {
    host_.add_file(kCopy, copy);
    host_.add_file(kTarget, "old");
    common::open_input(kCopyName, kCopyChannel);
    check_copy_for_replacing(Text(find), Text(replacement));
    common::open_output("T.TXT", kTargetChannel);
    replace_lines(Text(find), Text(replacement));
    common::close_all();
    return host_.file(kTarget).value_or("<none>");
  }
  std::string remove_blanks(const std::string& copy) {
    host_.add_file(kCopy, copy);
    host_.add_file(kTarget, "old");
    remove_blank_lines("T.TXT");
    EXPECT_EQ(host_.open_handles(), 0);
    return host_.file(kTarget).value_or("<none>");
  }
};

struct PassCase {
  const char* what;
  std::string copy;
  std::string replaced;  // find A, replacement Z
  std::string without_blanks;
};

TEST_F(PassTest, LineEndsOfBothPasses) {
  const PassCase cases[] = {
      {"CR LF lines", "a\r\nb\r\n", "Z\r\nb\r\n", "a\r\nb\r\n"},
      {"a last line without a line end", "a\r\nab", "Z\r\nZb\r\n",
       "a\r\nab\r\n"},
      {"Ctrl-Z padding ends the text", "a\r\n\x1a\x1a\x1a", "Z\r\n", "a\r\n"},
      {"NUL padding reads as one more, empty, line",
       std::string("a\r\nb\r\0\0\0", 7), "Z\r\nb\r\n\r\n", "a\r\nb\r\n"},
      {"NUL and Ctrl-Z padding", std::string("a\r\n\0\0\x1a\0\x1a", 8),
       "Z\r\n\r\n", "a\r\n"},
      {"a line end after a Ctrl-Z is padding", "a\x1a\r\n", "Z\r\n", "a\r\n"},
      {"CR alone ends a line", "a\rb", "Z\r\nb\r\n", "a\r\nb\r\n"},
      {"LF alone stays in the line", "a\nA\r\n", "Z\nZ\r\n", "a\nA\r\n"},
      {"empty lines: kept by the one, dropped by the other",
       "\r\nA\r\n\r\n\r\nb", "\r\nZ\r\n\r\n\r\nb\r\n", "A\r\nb\r\n"},
      {"a line of blanks or tabs is not empty", "A\r\n\r\n   \r\n\t\r\nB",
       "Z\r\n\r\n   \r\n\t\r\nB\r\n", "A\r\n   \r\n\t\r\nB\r\n"},
      {"an empty copy leaves the target empty", "", "", ""},
  };
  for (const PassCase& c : cases) {
    EXPECT_EQ(replace(c.copy, "A", "Z"), c.replaced) << c.what;
    EXPECT_EQ(remove_blanks(c.copy), c.without_blanks) << c.what;
  }
}

// Each pass run as the program runs it, on a target holding "old": the
// error it ends with, 0 for none.
TEST_F(PassTest, CopiesThatCannotBeRewrittenLeaveTheTargetAlone) {
  const std::string long_line(40000, 'x');
  std::string line_feeds_only;
  for (int i = 0; i < 50000; ++i) {
    line_feeds_only += "x\n";
  }
  const struct {
    const char* what;
    std::string copy;
    int error;
  } cases[] = {
      {"a NUL inside a line", std::string("a\0b\r\n", 5), 62},
      {"a NUL line before more text", std::string("a\r\n\0\r\nb\r\n", 8), 62},
      {"NULs from the very start", std::string("\0\0", 2), 62},
      {"UTF-16 with its mark",
       std::string("\xff\xfe"
                   "a\0\r\0\n\0",
                   8),
       62},
      {"text after a Ctrl-Z",
       "a\r\n\x1a"
       "b\r\n",
       62},
      {"a tab after a Ctrl-Z and a line end", "a\x1a\r\n\t", 62},
      {"a line of 40000 bytes", "a\r\n" + long_line + "\r\nb\r\n", 14},
      {"100 KB of lines ended by line feeds alone", line_feeds_only, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of([&] { replace(c.copy, "A", "Z"); }), c.error);
    common::close_all();
    EXPECT_EQ(host_.file(kTarget), "old");
    EXPECT_EQ(error_of([&] { remove_blanks(c.copy); }), c.error);
    common::close_all();
    EXPECT_EQ(host_.file(kTarget), "old");
  }
}

// A line without a match is rewritten to itself, beside the line in the
// store: a line of more than half the store does not fit twice (14, the
// target kept), one of less does.
TEST_F(PassTest, ALineWithoutAMatchIsRewrittenBesideItself) {
  const std::string longer(32600, 'x');
  EXPECT_EQ(error_of([&] { replace("b\r\n" + longer + "\r\n", "A", "Z"); }),
            14);
  common::close_all();
  EXPECT_EQ(host_.file(kTarget), "old");
  const std::string half(30000, 'x');
  EXPECT_EQ(replace("b\r\n" + half + "\r\n", "A", "Z"),
            "b\r\n" + half + "\r\n");
}

TEST_F(PassTest, LinesThatOnlyGrowTooLongAreFoundBeforeTheTargetIsOpened) {
  // 20000 bytes fit as a line but not once each becomes two.
  const std::string copy = "a\r\n" + std::string(20000, 'a') + "\r\n";
  EXPECT_EQ(error_of([&] { replace(copy, "A", "ZZ"); }), 14);
  common::close_all();
  EXPECT_EQ(host_.file(kTarget), "old");
  EXPECT_EQ(remove_blanks(copy), copy);
}

TEST_F(PassTest, LongLinesWithinTheLimitsAreRewrittenWhole) {
  // Too long for the quick reckoning, so the whole pass is tried first.
  const std::string line(16000, 'b');
  const std::string copy = "a\r\n" + line + "a\r\n\r\n";
  EXPECT_EQ(replace(copy, "A", "Z"), "Z\r\n" + line + "Z\r\n\r\n");
  EXPECT_EQ(remove_blanks(copy), "a\r\n" + line + "a\r\n");
  EXPECT_EQ(host_.open_handles(), 0);
}

TEST_F(PassTest, EmptyFindTextIsRefusedBeforeTheTargetIsOpened) {
  host_.add_file(kCopy, "\r\nX\r\n");
  host_.add_file(kTarget, "\r\nX\r\n");
  common::open_input(kCopyName, kCopyChannel);
  EXPECT_EQ(error_of([] { check_copy_for_replacing(Text(), "R"); }), 14);
  common::close_all();
  EXPECT_EQ(host_.file(kTarget), "\r\nX\r\n");
}

TEST_F(PassTest, EmptyFindTextOnEmptyLinesRewritesFromTheStart) {
  host_.add_file(kCopy, "\r\n\n");
  common::open_input(kCopyName, kCopyChannel);
  EXPECT_EQ(error_of([] { check_copy_for_replacing(Text(), "R"); }), 14);
  common::close_all();

  host_.add_file(kCopy, "\r\n\r\n");
  host_.add_file(kTarget, "old");
  common::open_input(kCopyName, kCopyChannel);
  check_copy_for_replacing(Text(), "R");
  common::open_output("T.TXT", kTargetChannel);
  replace_lines(Text(), "R");
  common::close_all();
  EXPECT_EQ(host_.file(kTarget), "\r\n\r\n");
}

}  // namespace
}  // namespace txtswap

namespace txtswap {
namespace {

// The lines of a copy as reading splits them: a carriage return ends a
// line, a line feed right after it belongs to the end, one alone stays.
std::vector<std::string> lines_of(const std::string& copy) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (copy[i] != '\r') {
      line += copy[i];
      continue;
    }
    lines.push_back(line);
    line.clear();
    if (i + 1 < copy.size() && copy[i + 1] == '\n') {
      ++i;
    }
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

// Each line rewritten from left to right, the window raised to upper case
// for a to z only, and written with CR LF.
std::string rewritten(const std::string& copy, const std::string& find,
                      const std::string& replacement) {
  std::string out;
  for (const std::string& line : lines_of(copy)) {
    for (std::size_t pos = 0; pos < line.size();) {
      std::string window = line.substr(pos, find.size());
      for (char& c : window) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
      }
      if (window == find) {
        out += replacement;
        pos += find.size();
      } else {
        out += line[pos++];
      }
    }
    out += "\r\n";
  }
  return out;
}

// Copies of some 600 KB, so that lines and matches fall on the edges of
// the blocks the copy is read in and looked over by; now and then a line
// end out of the usual.
TEST_F(PassTest, LargeCopiesAsEachLineRewrittenAlone) {
  std::mt19937 random(1224);
  const std::string bytes = "abcdwoWO xyz.";
  for (const std::string find : {"WO", "O", "WOW"}) {
    std::string copy;
    while (copy.size() < 600000) {
      const std::size_t length = random() % 120;
      for (std::size_t i = 0; i < length; ++i) {
        copy += bytes[random() % bytes.size()];
      }
      const std::size_t end = random() % 200;
      copy += end == 0 ? "\r" : end == 1 ? "\n" : "\r\n";
    }
    EXPECT_TRUE(replace(copy, find, "Q") == rewritten(copy, find, "Q")) << find;
    EXPECT_EQ(host_.open_handles(), 0);
  }
}

}  // namespace
}  // namespace txtswap
