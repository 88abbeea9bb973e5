// The main routine on the in-memory host: the command handed to the
// interpreter, and the runs in which nothing may be run at all.
#include "txtswap/run_flow.h"

#include <gtest/gtest.h>

#include <string>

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

TEST_F(RunFlowTest, WildcardsReachTheCopyCommand) {
  run("*.BAT A B");
  ASSERT_EQ(host_.runs().size(), 1U);
  EXPECT_EQ(host_.runs()[0].tail, "/C COPY *.BAT ~txtswap.tmp > NUL");
}

}  // namespace
}  // namespace txtswap
