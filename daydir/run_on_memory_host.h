// For DAYDIR's unit tests: one whole run of the program on an in-memory
// host whose current directory is C:\WORK, with output on the stream.
#ifndef DAYDIR_RUN_ON_MEMORY_HOST_H_
#define DAYDIR_RUN_ON_MEMORY_HOST_H_

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/runtime.h"
#include "common/test_support.h"
#include "daydir/main_routine.h"
#include "daydir/program_values.h"
#include "host/memory/memory_host.h"

namespace daydir {

// 22 March 1999, 14:05:09.
inline constexpr host::DateTime kMarch22 = {1999, 3, 22, 14, 5, 9, 0};

// A host with standard output redirected, C:\WORK current and the clock at
// 22 March 1999, 14:05:09.
inline void prepare(host::MemoryHost& host) {
  common::prepare_program_host(host);
  host.set_clock(kMarch22);
}

// Runs DAYDIR with the tail on the host; returns what it wrote.
inline std::string run_daydir(host::MemoryHost& host, std::string tail) {
  return common::run_once(host, kProgram, &main_routine, std::move(tail));
}

// A prepared host for whole runs, and the log they leave in C:\WORK.
class DaydirRun : public ::testing::Test {
 protected:
  void SetUp() override { prepare(host_); }
  std::string run(const std::string& tail) { return run_daydir(host_, tail); }
  // DAYDIR.LOG, or "<none>" when no run made it.
  [[nodiscard]] std::string log() const {
    return host_.file("C:\\WORK\\DAYDIR.LOG").value_or("<none>");
  }
  host::MemoryHost host_;
};

}  // namespace daydir

#endif  // DAYDIR_RUN_ON_MEMORY_HOST_H_
