// The interpreter's command line: the "/C" switch, words, quotes and the
// redirection of messages in its different spellings.
#include "minicmd/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace minicmd {
namespace {

TEST(CommandLine, TailsAreTakenApart) {
  struct Case {
    const char* tail;
    const char* verb;
    std::vector<std::string> arguments;
    const char* target;  // nullptr: no redirection
    bool append;
  };
  // A redirection takes just one word, so in "A > ONE.TXT B > TWO.TXT" the B is still an argument,
  // and the second target replaces the first. In "/CCOPY A B" parsing goes on right behind the two
  // characters of the switch, so no blank is needed there. A bare "/C" is accepted with an empty
  // verb.
  const std::vector<Case> cases = {
      {"/C COPY LOGIN.BAT ~txtswap.tmp > NUL",
       "COPY",
       {"LOGIN.BAT", "~txtswap.tmp"},
       "NUL",
       false},
      {"/c copy a.txt b.txt", "COPY", {"a.txt", "b.txt"}, nullptr, false},
      {"  /C   COPY \t A   B  ", "COPY", {"A", "B"}, nullptr, false},
      {"/C COPY A B>NUL", "COPY", {"A", "B"}, "NUL", false},
      {"/C COPY A B >>LOG.TXT", "COPY", {"A", "B"}, "LOG.TXT", true},
      {"/C COPY A B >> LOG.TXT", "COPY", {"A", "B"}, "LOG.TXT", true},
      {"/C COPY A > ONE.TXT B > TWO.TXT", "COPY", {"A", "B"}, "TWO.TXT", false},
      {"/C > NUL COPY A B", "COPY", {"A", "B"}, "NUL", false},
      {"/C COPY \"my file.txt\" B",
       "COPY",
       {"my file.txt", "B"},
       nullptr,
       false},
      {"/C COPY \"A>B\" C", "COPY", {"A>B", "C"}, nullptr, false},
      {"/CCOPY A B", "COPY", {"A", "B"}, nullptr, false},
      {"/C COPY ..\\DIR\\A.TXT C:\\B.TXT",
       "COPY",
       {"..\\DIR\\A.TXT", "C:\\B.TXT"},
       nullptr,
       false},
      {"/C", "", {}, nullptr, false},
      {"/C   ", "", {}, nullptr, false},
  };
  for (const Case& c : cases) {
    const Parsed p = parse_tail(c.tail);
    // This must stop the test rather than merely note the failure, since the lines below
    // dereference the line; rows after a failing one are then not run.
    ASSERT_TRUE(p.line) << c.tail << ": " << p.error;
    EXPECT_EQ(p.line->verb, c.verb) << c.tail;
    EXPECT_EQ(p.line->arguments, c.arguments) << c.tail;
    // With no target expected, the row's append value is not looked at.
    if (c.target == nullptr) {
      EXPECT_FALSE(p.line->output) << c.tail;
    } else {
      ASSERT_TRUE(p.line->output) << c.tail;
      EXPECT_EQ(p.line->output->target, c.target) << c.tail;
      EXPECT_EQ(p.line->output->append, c.append) << c.tail;
    }
  }
}

TEST(CommandLine, TailsWithoutACommandAreRefused) {
  // The first three fail because their first two characters are not "/C" in either case. The last
  // two pass that check and fail later, when the word read after ">" or ">>" comes out empty,
  // blanks at the end included.
  for (const char* tail :
       {"", "COPY A B", "/K COPY A B", "/C COPY A B >", "/C COPY A B >>  "}) {
    const Parsed p = parse_tail(tail);
    // A refusal shows in both halves of the result: no line, and a text saying why.
    EXPECT_FALSE(p.line) << tail;
    EXPECT_FALSE(p.error.empty()) << tail;
  }
}

}  // namespace
}  // namespace minicmd
