// Tests of ROWPICK's main routine: how the command tail is taken apart into
// file name and line number, and the help screen on "?".
#include "rowpick/main_routine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>

#include "common/test_support.h"
#include "rowpick/program_values.h"
#include "rowpick/run_on_memory_host.h"

namespace rowpick {
namespace {

// Checks two layers of the run. The tail tables set the shared values by hand, call
// take_tail_apart() alone and compare the three fields it fills, or the error number it raises.
// The help and trap tests run the whole program on an in-memory host and compare its exact output,
// so each of them prepares its host before calling run_rowpick().
struct TailCase {
  const char* tail;  // as the command tail gives it: upper case
  int blank_position;
  std::int32_t requested_line;
  const char* file_name;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.tail; }

class TailTable : public common::RuntimeTest,
                  public ::testing::WithParamInterface<TailCase> {};

TEST_P(TailTable, TakesNameAndNumberApart) {
  const TailCase& c = GetParam();
  // values() is one static instance that outlives each case, so without this reset a field the
  // call leaves untouched would show the previous case's result.
  values() = ProgramValues{};
  values().tail = common::Text(c.tail);
  take_tail_apart();
  EXPECT_EQ(values().blank_position, c.blank_position);
  EXPECT_EQ(values().requested_line, c.requested_line);
  EXPECT_EQ(values().file_name.view(), c.file_name);
}

// Positions count from 1: in CONFIG.SYS 2 the blank is at 11, and the name keeps it because text
// follows. Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Blanks inside the
// number are skipped, which makes 2 3 into 23. With no blank the name stays empty and the whole
// tail is read as the number, as with 12.
INSTANTIATE_TEST_SUITE_P(
    Tails, TailTable,
    ::testing::Values(TailCase{"CONFIG.SYS 2", 11, 2, "CONFIG.SYS "},
                      TailCase{"CONFIG.SYS ", 11, 0, "CONFIG.SYS"},
                      TailCase{"CONFIG.SYS", 0, 0, ""}, TailCase{"", 0, 0, ""},
                      TailCase{"12", 0, 12, ""},
                      TailCase{"CONFIG.SYS X", 11, 0, "CONFIG.SYS "},
                      TailCase{"CONFIG.SYS 2 3", 11, 23, "CONFIG.SYS "},
                      TailCase{"CONFIG.SYS &H10", 11, 16, "CONFIG.SYS "},
                      TailCase{"CONFIG.SYS 2.5", 11, 2, "CONFIG.SYS "},
                      TailCase{"CONFIG.SYS 3.5", 11, 4, "CONFIG.SYS "},
                      TailCase{"CONFIG.SYS   2", 11, 2, "CONFIG.SYS "},
                      TailCase{"A B C", 2, 0, "A "}));

using TailErrors = common::RuntimeTest;

TEST_F(TailErrors, NumbersThatDoNotFitRaiseTheirErrors) {
  // 2147483648 is one past the largest signed 32-bit value and raises 6 just as the far larger
  // numbers do; 1.5% raises 13 instead.
  for (const auto& [tail, number] :
       {std::pair{"CONFIG.SYS 99999999999", 6},
        std::pair{"CONFIG.SYS 2147483648", 6}, std::pair{"CONFIG.SYS 1.5%", 13},
        std::pair{"CONFIG.SYS 1E400", 6}}) {
    values() = ProgramValues{};
    values().tail = common::Text(tail);
    EXPECT_EQ(common::error_of([] { take_tail_apart(); }), number) << tail;
  }
}

TEST(Help, AQuestionMarkAnywhereShowsHelpBeforeAnyFileIsOpened) {
  const std::string help = help_output();
  EXPECT_EQ(help.substr(0, 57),
            "ROWPICK.EXE - (C) 2026 Batch Tools Project  Version 1.1\r\n");
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 13);
  for (const char* tail :
       {"/?", "CONFIG.SYS ?", "CON?IG.SYS 2", "CONFIG.SYS 2?"}) {
    host::MemoryHost host;
    prepare(host);
    // An open would now fail with access denied, so output equal to the plain help screen shows
    // that the mark was handled first.
    host.fail(host::Call::kOpen, host::Fault::Code(host::kAccessDenied));
    EXPECT_EQ(run_rowpick(host, tail), help) << tail;
  }
}

}  // namespace
}  // namespace rowpick
