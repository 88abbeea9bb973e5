// The help screen: its exact bytes on redirected output, the stop at an
// exhausted standard input, and where the prompt and the pages stand on the
// screen.
#include "txtswap/help_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "common/test_support.h"
#include "txtswap/expected_help.h"

namespace txtswap {
namespace {

using expected_help::kFirstPage;
using expected_help::kSecondPage;

class HelpScreenTest : public common::RuntimeTest {
 protected:
  // Shows the help; false when the program ended inside it.
  bool show() {
    try {
      usage_help();
    } catch (const common::ProgramEnd&) {
      return false;
    }
    return true;
  }
};

TEST_F(HelpScreenTest, BothPagesOnRedirectedOutput) {
  host_.set_redirected(true, true);
  host_.set_stdin("k");
  restart();
  EXPECT_TRUE(show());
  EXPECT_EQ(host_.output(), kFirstPage + kSecondPage);
}

TEST_F(HelpScreenTest, ExhaustedInputEndsAfterThePrompt) {
  host_.set_redirected(true, true);
  restart();
  EXPECT_FALSE(show());
  EXPECT_EQ(host_.output(), kFirstPage);
}

TEST_F(HelpScreenTest, PromptStaysBlinkingAboveTheSecondPage) {
  host_.queue_key("k");
  EXPECT_TRUE(show());
  const auto& screen = host_.memory_screen();
  // Eight scrolls moved the prompt from row 23 to row 15.
  EXPECT_EQ(screen.row_trimmed(15), "--More--");
  EXPECT_EQ(screen.cell(15, 1).attribute, 0x8F);
  EXPECT_EQ(screen.row_trimmed(16), "EXAMPLE:");
  EXPECT_EQ(screen.cell(16, 1).attribute, 7);
  EXPECT_EQ(screen.row_trimmed(23), "  UPPERCASE.");
  EXPECT_EQ(screen.row_trimmed(24), "");
  // From a cleared screen the first page ended on row 19; the rows it
  // left empty up to the prompt moved up with it.
  EXPECT_EQ(screen.row_trimmed(14), "");
  EXPECT_EQ(screen.row_trimmed(12), "");
  EXPECT_EQ(screen.row_trimmed(10), "  help screen");
  EXPECT_EQ(common::runtime().console.row, 24);
  EXPECT_EQ(common::runtime().console.column, 1);
  EXPECT_EQ(common::runtime().console.foreground, 7);
}

TEST_F(HelpScreenTest, FromTheBottomRowThePromptTakesTheLastBlankLine) {
  host_.memory_screen().set_start({24, 1});
  restart();
  host_.queue_key("k");
  EXPECT_TRUE(show());
  const auto& screen = host_.memory_screen();
  EXPECT_EQ(screen.row_trimmed(15), "--More--");
  EXPECT_EQ(screen.row_trimmed(14), "  help screen");
}

}  // namespace
}  // namespace txtswap
