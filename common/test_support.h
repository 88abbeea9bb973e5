// Support for the unit tests of the common services: a fresh runtime over
// the in-memory host, with a handler that turns a raised error into a value
// the test can look at.
#ifndef COMMON_TEST_SUPPORT_H_
#define COMMON_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "common/errors.h"
#include "common/runtime.h"
#include "host/memory/memory_host.h"

namespace common {

// Thrown by the test handler with the number it was entered with.
struct Trapped {
  int number;
};

inline void test_trap() { throw Trapped{error_number()}; }

// Runs body; returns the error number it raised, 0 when it raised none.
inline int error_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const Trapped& t) {
    runtime().errors.handler_running = false;
    runtime().errors.current = 0;
    return t.number;
  }
  return 0;
}

// Readies an in-memory host for a whole program run: C:\WORK current and
// standard input and output redirected.
inline void prepare_program_host(host::MemoryHost& host) {
  host.set_current("WORK");
  host.set_redirected(true, true);
}

// One whole run of a program's main routine with the tail on the host;
// returns all the host's standard output so far.
inline std::string run_once(host::MemoryHost& host, const ProgramInfo& program,
                            void (*main_routine)(), std::string tail) {
  host.set_tail(std::move(tail));
  run_main_routine(host, program, main_routine);
  return host.output();
}

// A fixture with a fresh runtime on an in-memory host whose current
// directory is C:\WORK, and the test handler installed.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.set_current("WORK");
    start_runtime(host_, ProgramInfo{"TEST    ", false});
    set_error_trap(&test_trap);
  }
  // Restarts the runtime after the host was set up differently.
  void restart() {
    start_runtime(host_, ProgramInfo{"TEST    ", false});
    set_error_trap(&test_trap);
  }
  host::MemoryHost host_;
};

}  // namespace common

#endif  // COMMON_TEST_SUPPORT_H_
