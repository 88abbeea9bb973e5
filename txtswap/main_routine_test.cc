// The main routine on the in-memory host: the command handed to the
// interpreter, and the runs in which nothing may be run at all.
#include "txtswap/main_routine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"
#include "common/test_support.h"
#include "txtswap/program_values.h"

namespace txtswap {
namespace {

// The interpreter's copy, as the host would run it: "/C COPY <name>
// ~txtswap.tmp > NUL" copies C:\WORK\<name> when it exists.
class MainRoutineTest : public common::RuntimeTest {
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
    return common::run_once(host_, kProgram, &main_routine, tail);
  }
};

TEST_F(MainRoutineTest, CopiesThroughTheInterpreterAndDeletesTheCopy) {
  host_.add_file("C:\\WORK\\LOGIN.BAT", "x \\\\myserver\\ y\r\n");
  EXPECT_EQ(run("login.bat \\\\myserver\\ \\\\newserver\\"), "");
  ASSERT_EQ(host_.runs().size(), 1U);
  EXPECT_EQ(host_.runs()[0].tail, "/C COPY LOGIN.BAT ~txtswap.tmp > NUL");
  EXPECT_EQ(host_.file("C:\\WORK\\LOGIN.BAT"), "x \\\\NEWSERVER\\ y\r\n");
  EXPECT_FALSE(host_.file("C:\\WORK\\~TXTSWAP.TMP"));
  EXPECT_EQ(host_.open_handles(), 0);
}

TEST_F(MainRoutineTest, NothingIsRunWithoutAFileNameOrForARefusedName) {
  const struct {
    std::string tail;
    std::string report;
  } cases[] = {
      {"/HELP", "Illegal Function Call\r\nError  5:   0\r\n"},
      {"LOGIN.BAT>X A B", "Bad File Name\r\nError 64:   0\r\n"},
      {"LOGIN.BAT|X A B", "Bad File Name\r\nError 64:   0\r\n"},
      {"LOGIN.BAT. A B", "Bad File Name\r\nError 64:   0\r\n"},
      {"X.Y.Z.BAT /REMBLANK", "Bad File Name\r\nError 64:   0\r\n"},
      {"SUB\\.LOGIN A ?", "Bad File Name\r\nError 64:   0\r\n"},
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
TEST_F(MainRoutineTest, TheNameIsWrittenAsTheInterpreterReadsOneName) {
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

// The turn covers the copy's whole life, beside the copy and beside the
// target: taken before the copy, held through the rewrite, given back at
// the end of the run, also one that ends in the error report (the copy
// left behind). The help screen is shown without it: it is taken again to
// delete the copy. A run that makes no copy takes no turn.
TEST_F(MainRoutineTest, TheCopyIsMadeAndUsedOnlyWhileTheTurnIsHeld) {
  std::vector<std::string> held_while_copying;
  const auto copy = host_.on_run;
  host_.on_run = [&](std::string_view path, std::string_view tail) {
    held_while_copying = host_.turn_files();
    return copy(path, tail);
  };
  const std::vector<std::string> here{"C:\\WORK\\~TXTSWAP.LCK"};
  const std::vector<std::string> both{"C:\\WORK\\~TXTSWAP.LCK",
                                      "C:\\OTHER\\~TXTSWAP.LCK"};
  const struct {
    std::string tail;
    int turns;
    std::vector<std::string> held;
  } cases[] = {
      {"LOGIN.BAT A B", 1, here},
      {"LOGIN.BAT /REMBLANK", 1, here},
      {"..\\OTHER\\LOGIN.BAT A B", 1, both},
      {"C:\\OTHER\\NODIR\\LOGIN.BAT A B", 1, here},
      {"MISSING.BAT A B", 1, here},  // the report, the copy never made
      {"LOGIN.BAT A", 1, here},      // error 5 after the copy
      {"LOGIN.BAT ?", 2, here},      // the copy, then its deletion
      {"LOGIN.BAT", 0, {}},          // error 5 before it
      {"", 0, {}},                   // the help screen, no copy
  };
  host_.add_directory("C:\\OTHER");
  for (const auto& c : cases) {
    host_.add_file("C:\\WORK\\LOGIN.BAT", "a\r\n\r\nb\r\n");
    host_.set_stdin("kk");  // a key for each page of the help
    held_while_copying.clear();
    const int before = host_.turns_taken();
    run(c.tail);
    EXPECT_EQ(host_.turns_taken() - before, c.turns) << c.tail;
    EXPECT_EQ(held_while_copying, c.held) << c.tail;
    EXPECT_FALSE(host_.turn_held()) << c.tail;
  }
}

// Another run holds the turn for longer than this run waits: the report of
// a lock violation, nothing copied or written, the other run's lock folder
// left alone.
TEST_F(MainRoutineTest, ATurnThatCannotBeHadIsReportedAndNothingIsDone) {
  host_.add_file("C:\\WORK\\LOGIN.BAT", "old\r\n");
  host_.add_directory("C:\\WORK\\~TXTSWAP.LCK");
  EXPECT_EQ(run("LOGIN.BAT OLD NEW"),
            "Permission Denied - Check Read-Only Attribute or NTFS "
            "Permissions\r\nError 70:   0\r\n");
  EXPECT_TRUE(host_.runs().empty());
  EXPECT_EQ(host_.file("C:\\WORK\\LOGIN.BAT"), "old\r\n");
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\~TXTSWAP.LCK"));
}

// A file that another program keeps readers out of is refused before the
// interpreter could fail on it unseen; one it only keeps writers out of is
// copied and then refused at the rewrite. Either way the file keeps its
// text.
TEST_F(MainRoutineTest, AFileHeldByAnotherProgramIsPermissionDenied) {
  const std::string denied =
      "Permission Denied - Check Read-Only Attribute or NTFS "
      "Permissions\r\nError 70:   0\r\n";
  host_.add_file("C:\\WORK\\LOGIN.BAT", "a\r\n");
  host_.fail_open(host::OpenMode::kRead,
                  host::Fault::Code(host::kSharingViolation),
                  "C:\\WORK\\LOGIN.BAT");
  EXPECT_EQ(run("LOGIN.BAT A B"), denied);
  EXPECT_TRUE(host_.runs().empty());
  host_.clear_faults();
  host_.fail_open(host::OpenMode::kWrite,
                  host::Fault::Code(host::kSharingViolation),
                  "C:\\WORK\\LOGIN.BAT");
  const std::size_t before = host_.output().size();
  run("LOGIN.BAT A B");
  EXPECT_EQ(host_.output().substr(before), denied);
  EXPECT_EQ(host_.runs().size(), 1U);
  EXPECT_EQ(host_.file("C:\\WORK\\LOGIN.BAT"), "a\r\n");
}

// The interpreter's copy may come with its source's read-only attribute;
// it is made ordinary, so that the run deletes it and later runs replace
// it.
TEST_F(MainRoutineTest, TheCopyIsMadeOrdinary) {
  const auto copy = host_.on_run;
  host_.on_run = [&](std::string_view path, std::string_view tail) {
    const host::Fault f = copy(path, tail);
    host_.set_read_only("C:\\WORK\\~TXTSWAP.TMP");
    return f;
  };
  host_.add_file("C:\\WORK\\LOGIN.BAT", "a\r\n");
  EXPECT_EQ(run("LOGIN.BAT A B"), "");
  EXPECT_EQ(host_.file("C:\\WORK\\LOGIN.BAT"), "B\r\n");
  EXPECT_FALSE(host_.file("C:\\WORK\\~TXTSWAP.TMP"));
}

TEST_F(MainRoutineTest, WildcardsReachTheCopyCommand) {
  run("*.BAT A B");
  ASSERT_EQ(host_.runs().size(), 1U);
  EXPECT_EQ(host_.runs()[0].tail, "/C COPY *.BAT ~txtswap.tmp > NUL");
}

}  // namespace
}  // namespace txtswap
