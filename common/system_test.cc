// Date, time, directories and the command interpreter on the in-memory host:
// the clock at any moment, the refusals of directory operations, the search
// for the interpreter, the bound on a command and the console afterwards.
#include "common/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "common/test_support.h"

namespace common {
namespace {

using host::Critical;
using host::DateTime;
using host::Fault;

// Sets up the in-memory host, calls a service and compares the text, the raised error number or
// the host's record of started programs with what is expected. RuntimeTest gives each test its own
// host and fresh runtime; its trap throws the error number, which error_of turns into a return
// value, 0 for none. Tests that walk a table use one host for its rows, so what one row leaves
// behind can reach the next unless it is set anew.
class SystemTest : public RuntimeTest {};

TEST_F(SystemTest, DateTextIsMonthDayYear) {
  struct Case {
    int year, month, day;
    const char* text;
  };
  // The year is written as two pairs: 1899 / 100 = 18 and 1899 % 100 = 99, with no separate case
  // for the century.
  const Case cases[] = {
      {2002, 3, 5, "03-05-2002"},
      {1999, 12, 31, "12-31-1999"},
      {1980, 1, 1, "01-01-1980"},
      {2000, 2, 29, "02-29-2000"},
      {2099, 12, 31, "12-31-2099"},
      // A host clock outside 1980 to 2099: the year's own digits.
      {2100, 1, 1, "01-01-2100"},
      {2150, 6, 1, "06-01-2150"},
      {1970, 1, 1, "01-01-1970"},
      {1899, 12, 31, "12-31-1899"},
  };
  for (const Case& c : cases) {
    host_.set_clock(DateTime{c.year, c.month, c.day, 12, 0, 0, 0});
    EXPECT_EQ(std::string(date_text().view()), c.text);
  }
}

TEST_F(SystemTest, TimeTextRoundsToTheNearestSecond) {
  struct Case {
    int hour, minute, second, hundredths;
    const char* text;
  };
  // Hundredths 49 and 50 stand on either side of the rounding. In 9:59:59.50 the seconds reach 60
  // and carry into the minutes, which reach 60 and carry into the hours; the hours carry no
  // further, so 23 becomes 24.
  const Case cases[] = {
      {9, 5, 7, 49, "09:05:07"},    {9, 5, 7, 50, "09:05:08"},
      {9, 5, 59, 50, "09:06:00"},   {9, 59, 59, 50, "10:00:00"},
      {0, 0, 0, 0, "00:00:00"},     {23, 59, 59, 49, "23:59:59"},
      {23, 59, 59, 50, "24:00:00"}, {23, 59, 59, 99, "24:00:00"},
  };
  for (const Case& c : cases) {
    host_.set_clock(
        DateTime{2026, 12, 31, c.hour, c.minute, c.second, c.hundredths});
    EXPECT_EQ(std::string(time_text().view()), c.text)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
  }
}

// time_text rounds its own copies of the hour, minute and second, so a date read at the same
// moment still names the day that is ending. Together the two texts mean the end of 12-31-1999.
TEST_F(SystemTest, TheLastHalfSecondDoesNotAdvanceTheDate) {
  host_.set_clock(DateTime{1999, 12, 31, 23, 59, 59, 99});
  EXPECT_EQ(std::string(time_text().view()), "24:00:00");
  EXPECT_EQ(std::string(date_text().view()), "12-31-1999");
}

enum class Op { kMake, kRemove, kChange };

void directory_op(Op op, const Text& name) {
  switch (op) {
    case Op::kMake:
      make_directory(name);
      break;
    case Op::kRemove:
      remove_directory(name);
      break;
    case Op::kChange:
      change_directory(name);
      break;
  }
}

TEST_F(SystemTest, DirectoryRefusalsAre75Or76) {
  struct Case {
    Op op;
    const char* name;
    int error;
  };
  // These refusals come from the host's own directories, not from set faults. directory_call gives
  // 75 only for access denied and 76 for other refusals that are not device failures, so removing
  // the current directory is 76 but removing a full one 75. The missing drive is a device failure,
  // hence 68.
  const Case cases[] = {
      {Op::kMake, "OLD", 75},         // already a directory
      {Op::kMake, "old", 75},         // the same directory in any case
      {Op::kMake, "FILE.TXT", 75},    // already a file
      {Op::kMake, "NONE\\NEW", 76},   // below a missing path
      {Op::kRemove, "NONE", 76},      // does not exist
      {Op::kRemove, "FULL", 75},      // not empty
      {Op::kRemove, "C:\\WORK", 76},  // the current directory
      {Op::kChange, "NONE", 76},      // does not exist
      {Op::kChange, "FILE.TXT", 76},  // a file, not a directory
      {Op::kChange, "D:\\", 68},      // no such drive
  };
  for (const Case& c : cases) {
    // Put in place again for every row, so that a row does not depend on what an earlier call did.
    host_.add_directory("C:\\WORK\\OLD");
    host_.add_file("C:\\WORK\\FILE.TXT", "x");
    host_.add_file("C:\\WORK\\FULL\\A.TXT", "a");
    EXPECT_EQ(error_of([&] { directory_op(c.op, Text(c.name)); }), c.error)
        << static_cast<int>(c.op) << " " << c.name;
    EXPECT_EQ(host_.current(), "WORK");
  }
}

TEST_F(SystemTest, DirectoryOperationsSucceed) {
  EXPECT_EQ(error_of([] { make_directory("new"); }), 0);
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\NEW"));
  EXPECT_EQ(error_of([] { change_directory("NEW"); }), 0);
  EXPECT_EQ(host_.current(), "WORK\\NEW");
  // NEW must be left before it can be removed, since removing the current directory is refused
  // with 76.
  EXPECT_EQ(error_of([] { change_directory(".."); }), 0);
  EXPECT_EQ(error_of([] { remove_directory("NEW"); }), 0);
  EXPECT_FALSE(host_.has_directory("C:\\WORK\\NEW"));
}

TEST_F(SystemTest, ANameIsReadUpToItsFirstZeroByte) {
  // The length 5 keeps the zero byte and CD in the text; made from the literal alone, it would end
  // after AB and the cut in directory_call would go untested.
  EXPECT_EQ(error_of([] { make_directory(Text(std::string("AB\0CD", 5))); }),
            0);
  EXPECT_TRUE(host_.has_directory("C:\\WORK\\AB"));
}

TEST_F(SystemTest, HostFailuresOfDirectoryOperationsAreMapped) {
  struct Case {
    Fault fault;
    int error = 0;
  };
  const Case cases[] = {
      {Fault::Code(host::kAccessDenied), 75},
      {Fault::Code(host::kPathNotFound), 76},
      {Fault::Code(host::kFileNotFound), 76},
      {Fault::Code(host::kDirectoryFull), 61},  // no room on the disk
      {Fault::Code(host::kCurrentDirectory), 76},
      {Fault::Crit(Critical::kNotReady), 71},
      {Fault::Crit(Critical::kWriteProtected), 70},
      {Fault::Crit(Critical::kUnknownMedia), 72},
      {Fault::Crit(Critical::kOther), 57},
  };
  for (const Case& c : cases) {
    host_.clear_faults();
    host_.fail(host::Call::kMakeDirectory, c.fault);
    host_.fail(host::Call::kRemoveDirectory, c.fault);
    host_.fail(host::Call::kChangeDirectory, c.fault);
    EXPECT_EQ(error_of([] { make_directory("NEW"); }), c.error);
    EXPECT_EQ(error_of([] { remove_directory("NEW"); }), c.error);
    EXPECT_EQ(error_of([] { change_directory("NEW"); }), c.error);
  }
}

TEST_F(SystemTest, InterpreterIsFoundUnderComspec) {
  struct Case {
    std::vector<std::string> environment;
    std::string path;
  };
  // The first entry that begins with the 8 bytes COMSPEC= wins, and an empty value stays an empty
  // path with no fall back to the default. COMSPEC alone has 7 bytes and is passed over. The last
  // row is 8 + 8 bytes, a zero byte and 4 more, 21 in all; the cut leaves the first 8 bytes of the
  // value.
  const std::vector<Case> cases = {
      {{}, "\\COMMAND.COM"},
      {{"PATH=C:\\DOS", "PROMPT=$P$G"}, "\\COMMAND.COM"},
      {{"PATH=C:\\DOS", "COMSPEC=C:\\DOS\\SHELL.COM"}, "C:\\DOS\\SHELL.COM"},
      {{"COMSPEC=A.COM", "COMSPEC=B.COM"}, "A.COM"},
      {{"comspec=LOW.COM"}, "\\COMMAND.COM"},  // compared byte for byte
      {{"COMSPECS=X.COM", "COMSPEC=Y.COM"}, "Y.COM"},
      {{" COMSPEC=X.COM"}, "\\COMMAND.COM"},  // the first 8 bytes only
      {{"COMSPEC"}, "\\COMMAND.COM"},
      {{"COMSPEC="}, ""},
      {{std::string("COMSPEC=C:\\I.COM\0junk", 21)}, "C:\\I.COM"},
  };
  host_.on_run = [](std::string_view, std::string_view) { return Fault{}; };
  for (const Case& c : cases) {
    host_.set_environment(c.environment);
    const std::size_t before = host_.runs().size();
    EXPECT_EQ(error_of([] { run_command("COPY A B"); }), 0);
    // The record of runs grows from row to row; stopping here keeps back from being called on an
    // empty record.
    ASSERT_EQ(host_.runs().size(), before + 1);
    EXPECT_EQ(host_.runs().back().path, c.path);
    EXPECT_EQ(host_.runs().back().tail, "/C COPY A B");
  }
}

TEST_F(SystemTest, CommandOf124BytesRunsAndOf125DoesNot) {
  host_.on_run = [](std::string_view, std::string_view) { return Fault{}; };
  // The limit counts the command alone, before /C and a blank are put in front: 124 bytes give a
  // tail of 127.
  const std::string longest(124, 'X');
  EXPECT_EQ(error_of([&] { run_command(Text(longest)); }), 0);
  ASSERT_EQ(host_.runs().size(), 1U);
  EXPECT_EQ(host_.runs()[0].tail, "/C " + longest);

  EXPECT_EQ(error_of([&] { run_command(Text(longest + "X")); }), 5);
  EXPECT_EQ(host_.runs().size(), 1U);  // nothing started
}

TEST_F(SystemTest, EmptyCommandGivesAnEmptyTail) {
  host_.on_run = [](std::string_view, std::string_view) { return Fault{}; };
  EXPECT_EQ(error_of([] { run_command(""); }), 0);
  ASSERT_EQ(host_.runs().size(), 1U);
  EXPECT_EQ(host_.runs()[0].tail, "");
}

TEST_F(SystemTest, AFailedStartIs7ForMemoryElse5) {
  struct Case {
    Fault fault;
    int error = 0;
  };
  // run_command does not ask is_device_failure, so a drive that is not ready gives 5 here where a
  // directory operation gives 71.
  const Case cases[] = {
      {Fault{}, 0},  // started: what the command itself did is not asked
      {Fault::Code(host::kInsufficientMemory), 7},
      {Fault::Code(host::kFileNotFound), 5},
      {Fault::Code(host::kPathNotFound), 5},
      {Fault::Code(host::kAccessDenied), 5},
      {Fault::Code(host::kBadFormat), 5},
      {Fault::Crit(Critical::kNotReady), 5},
  };
  for (const Case& c : cases) {
    host_.on_run = [&](std::string_view, std::string_view) { return c.fault; };
    EXPECT_EQ(error_of([] { run_command("COPY MISSING.TXT ~txtswap.tmp"); }),
              c.error)
        << c.fault.code;
  }
}

TEST_F(SystemTest, ChildSeesTheCursorAndLeavesItsOwn) {
  // Printing first gives the console a position; one not placed yet is neither handed to the child
  // nor taken back.
  print_text("AB");
  host::Position during;
  host_.on_run = [&](std::string_view, std::string_view) {
    during = host_.memory_screen().shown_cursor();
    host_.memory_screen().set_start({10, 7});  // where the child left it
    return Fault{};
  };
  run_command("COPY A B");
  EXPECT_EQ(during.row, 1);
  EXPECT_EQ(during.column, 3);
  print_text("Z");
  EXPECT_EQ(host_.memory_screen().cell(10, 7).code, 'Z');
}

TEST_F(SystemTest, ACursorBelowTheTextAreaStartsANewLine) {
  print_text("TOP");
  host_.on_run = [&](std::string_view, std::string_view) {
    // L marks row 24 so that one scroll can be seen: it moves to row 23 and Z takes the emptied
    // row. Without the new line, Z would land below the text area.
    host_.memory_screen().put(24, 1, 'L', 7);
    host_.memory_screen().set_start({25, 12});
    return Fault{};
  };
  run_command("COPY A B");
  print_text("Z");
  EXPECT_EQ(host_.memory_screen().row_trimmed(23), "L");  // scrolled up
  EXPECT_EQ(host_.memory_screen().row_trimmed(24), "Z");
}

// run_command takes the screen back before it looks at the fault, so the child's position is
// already stored when 5 is raised.
TEST_F(SystemTest, TheConsoleIsTakenBackAfterAFailedStartToo) {
  host_.on_run = [&](std::string_view, std::string_view) {
    host_.memory_screen().set_start({5, 1});
    return Fault::Code(host::kFileNotFound);
  };
  EXPECT_EQ(error_of([] { run_command("COPY A B"); }), 5);
  print_text("Z");
  EXPECT_EQ(host_.memory_screen().cell(5, 1).code, 'Z');
}

}  // namespace
}  // namespace common
