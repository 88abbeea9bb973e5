// The main routine on the in-memory host: the command handed to the
// interpreter, and the runs in which nothing may be run at all.
#include "txtswap/run_flow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/runtime.h"
#include "common/test_support.h"

namespace txtswap {
namespace {

// The interpreter's copy, as the host would run it: "/C COPY <name>
// ~txtswap.tmp > NUL" copies C:\WORK\<name> when it exists.
class RunFlowTest : public common::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    host_.set_redirected(true, true);
    host_.on_run = [this](std::string_view, std::string_view tail) {
      const std::string prefix = "/C COPY ";
      const std::string rest(tail.substr(prefix.size()));
      const std::string name = rest.substr(0, rest.find(' '));
      if (auto bytes = host_.file("C:\\WORK\\" + name)) {
        host_.add_file("C:\\WORK\\~TXTSWAP.TMP", *bytes);
      }
      return host::Fault{};
    };
  }
  std::string run(const std::string& tail) {
    return common::run_once(host_, common::ProgramInfo{"TXTSWAP ", false},
                            &main_routine, tail);
  }
};

TEST_F(RunFlowTest, CopiesThroughTheInterpreterAndDeletesTheCopy) {
  host_.add_file("C:\\WORK\\LOGIN.BAT", "x \\\\myserver\\ y\r\n");
  EXPECT_EQ(run("login.bat \\\\myserver\\ \\\\newserver\\"), "");
  ASSERT_EQ(host_.runs().size(), 1U);
  EXPECT_EQ(host_.runs()[0].tail, "/C COPY LOGIN.BAT ~txtswap.tmp > NUL");
  EXPECT_EQ(host_.file("C:\\WORK\\LOGIN.BAT"), "x \\\\NEWSERVER\\ y\r\n");
  EXPECT_FALSE(host_.file("C:\\WORK\\~TXTSWAP.TMP"));
  EXPECT_EQ(host_.open_handles(), 0);
}

TEST_F(RunFlowTest, NothingIsRunWithoutAFileNameOrForARefusedName) {
  const struct {
    std::string tail;
    std::string report;
  } cases[] = {
      {"/HELP", "Illegal Function Call\r\nError  5:   0\r\n"},
      {"LOGIN.BAT>X A B", "Bad File Name\r\nError 64:   0\r\n"},
      {"LOGIN.BAT|X A B", "Bad File Name\r\nError 64:   0\r\n"},
  };
  for (const auto& c : cases) {
    const std::size_t before = host_.output().size();
    run(c.tail);
    EXPECT_EQ(host_.output().substr(before), c.report) << c.tail;
  }
  EXPECT_TRUE(host_.runs().empty());
}

// The name reaches the interpreter as the host writes it for one: quoted
// where the interpreter would read its bytes as syntax, and a name it
// cannot be given at all ends the run with 64 before anything is run.
TEST_F(RunFlowTest, TheNameIsWrittenAsTheInterpreterReadsOneName) {
  host_.on_command_line_name =
      [](std::string_view name) -> std::optional<std::string> {
    if (name.find('%') != std::string_view::npos) {
      return std::nullopt;
    }
    return "\"" + std::string(name) + "\"";
  };
  run("a&b.bat x y");
  ASSERT_EQ(host_.runs().size(), 1U);
  EXPECT_EQ(host_.runs()[0].tail, "/C COPY \"A&B.BAT\" ~txtswap.tmp > NUL");
  const std::size_t before = host_.output().size();
  run("100%.BAT x y");
  EXPECT_EQ(host_.output().substr(before),
            "Bad File Name\r\nError 64:   0\r\n");
  EXPECT_EQ(host_.runs().size(), 1U);
}

// The directory's turn covers the copy's whole life: taken before the
// copy, held through the rewrite, given back at the end of the run, also
// one that ends in the error report (the copy left behind). A run that
// makes no copy takes no turn.
TEST_F(RunFlowTest, TheCopyIsMadeAndUsedOnlyWhileTheTurnIsHeld) {
  bool held_while_copying = false;
  const auto copy = host_.on_run;
  host_.on_run = [&](std::string_view path, std::string_view tail) {
    held_while_copying = host_.turn_held() &&
                         host_.turn_files() ==
                             std::vector<std::string>{"C:\\WORK\\~TXTSWAP.LCK"};
    return copy(path, tail);
  };
  const struct {
    std::string tail;
    int turns;
  } cases[] = {
      {"LOGIN.BAT A B", 1},
      {"LOGIN.BAT /REMBLANK", 1},
      {"MISSING.BAT A B", 1},  // the report, the copy never made
      {"LOGIN.BAT A", 1},      // error 5 after the copy
      {"LOGIN.BAT", 0},        // error 5 before it
      {"", 0},                 // the help screen, no copy
  };
  for (const auto& c : cases) {
    host_.add_file("C:\\WORK\\LOGIN.BAT", "a\r\n\r\nb\r\n");
    held_while_copying = false;
    const int before = host_.turns_taken();
    run(c.tail);
    EXPECT_EQ(host_.turns_taken() - before, c.turns) << c.tail;
    EXPECT_EQ(held_while_copying, c.turns == 1) << c.tail;
    EXPECT_FALSE(host_.turn_held()) << c.tail;
  }
}

TEST_F(RunFlowTest, WildcardsReachTheCopyCommand) {
  run("*.BAT A B");
  ASSERT_EQ(host_.runs().size(), 1U);
  EXPECT_EQ(host_.runs()[0].tail, "/C COPY *.BAT ~txtswap.tmp > NUL");
}

}  // namespace
}  // namespace txtswap
