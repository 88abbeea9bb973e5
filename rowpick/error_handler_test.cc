// Tests of ROWPICK's error handler: what it shows for each kind of failure
// of a whole run, and that every path through it ends the program with the
// file closed.
#include "rowpick/error_handler.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "rowpick/run_on_memory_host.h"

namespace rowpick {
namespace {

struct TrapCase {
  const char* tail;
  const char* output;  // "help" for the help screen
};

void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.tail; }

class TrapTable : public ::testing::TestWithParam<TrapCase> {};

TEST_P(TrapTable, ShowsHelpNamesAMissingFileOrSaysNothing) {
  const TrapCase& c = GetParam();
  host::MemoryHost host;
  prepare(host);
  host.add_file("C:\\WORK\\CONFIG.SYS", "A\r\nB\r\n");
  const std::string want =
      std::string(c.output) == "help" ? help_output() : c.output;
  EXPECT_EQ(run_rowpick(host, c.tail), want);
  EXPECT_EQ(host.open_handles(), 0);
  EXPECT_EQ(host.finished(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TrapTable,
    ::testing::Values(
        TrapCase{"", "help"}, TrapCase{"CONFIG.SYS", "help"},
        TrapCase{"NOFILE.TXT 2", "File Not Found - NOFILE.TXT \r\n"},
        TrapCase{"NOFILE.TXT ", "File Not Found - NOFILE.TXT\r\n"},
        TrapCase{"*.TXT 2", ""}, TrapCase{"NODIR\\CONFIG.SYS 2", ""},
        TrapCase{"A..B 2", ""}, TrapCase{"CONFIG.SYS 99999999999", ""},
        TrapCase{"CONFIG.SYS 1.5%", ""},
        // No blank: the whole tail is read as the number first.
        TrapCase{"99999999999", ""}));

TEST(Trap, AReadFailureEndsSilentlyWithTheChannelClosed) {
  host::MemoryHost host;
  prepare(host);
  host.add_file("C:\\WORK\\CONFIG.SYS", "A\r\nB\r\n");
  host.fail(host::Call::kRead, host::Fault::Code(host::kAccessDenied));
  EXPECT_EQ(run_rowpick(host, "CONFIG.SYS 1"), "");
  EXPECT_EQ(host.open_handles(), 0);
}

}  // namespace
}  // namespace rowpick
