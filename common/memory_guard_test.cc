// A failed allocation in a program on the in-memory host: error 7 through
// the program's handler, the start-up report before there is one, and the
// end at once, with that report's words, when the report itself runs out.
#include "common/memory_guard.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "common/test_support.h"

namespace common {
namespace {

// The handler of the test programs: prints the number it was entered
// with; a second failure inside it runs out for good.
bool fail_again_in_handler = false;  // NOLINT: read by a plain function

void print_number_trap() {
  if (fail_again_in_handler) {
    out_of_memory();
  }
  print_text(Text("trapped ") + number_text(error_number()), Follow::kLineEnd);
  end_program();
}

void fails_after_the_trap() {
  set_error_trap(&print_number_trap);
  out_of_memory();
}

void fails_before_the_trap() {
  out_of_memory();
  set_error_trap(&print_number_trap);
}

class OutOfMemory : public ::testing::Test {
 protected:
  std::string run(void (*routine)()) {
    prepare_program_host(host_);
    const MemoryGuard guard;
    EXPECT_TRUE(guard.held());
    EXPECT_EQ(run_main_routine(host_, ProgramInfo{"TEST    ", false}, routine),
              0);
    return host_.output();
  }
  void TearDown() override { fail_again_in_handler = false; }
  host::MemoryHost host_;
};

TEST_F(OutOfMemory, IsError7ForTheProgramsHandler) {
  EXPECT_EQ(run(&fails_after_the_trap), "trapped  7\r\n");
  EXPECT_EQ(host_.finished(), 1);
}

TEST_F(OutOfMemory, BeforeTheTrapIsTheStartUpReport) {
  EXPECT_EQ(run(&fails_before_the_trap), "\r\nOut of memory\r\n");
  EXPECT_EQ(host_.finished(), 1);
}

// The reserve went to the first failure: the second, inside the handler,
// ends the program at once (status 0, the host left as it ends at once),
// with the start-up report's words rather than none.
TEST_F(OutOfMemory, AgainInsideTheHandlerEndsAtOnceSayingWhy) {
  fail_again_in_handler = true;
  EXPECT_EQ(run(&fails_after_the_trap), "\r\nOut of memory\r\n");
  EXPECT_EQ(host_.ended_now(), 1);
  EXPECT_EQ(host_.finished(), 0);
}

}  // namespace
}  // namespace common
