// For DAYDIR's unit tests: one whole run of the program on an in-memory
// host whose current directory is C:\WORK, with output on the stream.
#ifndef DAYDIR_RUN_ON_MEMORY_HOST_H_
#define DAYDIR_RUN_ON_MEMORY_HOST_H_

#include <string>

#include "common/runtime.h"
#include "daydir/main_routine.h"
#include "host/memory_host.h"

namespace daydir {

// 22 March 1999, 14:05:09.
inline constexpr host::DateTime kMarch22 = {1999, 3, 22, 14, 5, 9, 0};

// A host with standard output redirected, C:\WORK current and the clock at
// 22 March 1999, 14:05:09.
inline void prepare(host::MemoryHost& host) {
  host.set_current("WORK");
  host.set_redirected(true, true);
  host.set_clock(kMarch22);
}

// Runs DAYDIR with the tail on the host; returns what it wrote.
inline std::string run_daydir(host::MemoryHost& host, std::string tail) {
  host.set_tail(std::move(tail));
  common::run_program(host, common::ProgramInfo{"DAYDIR  ", true},
                      &main_routine);
  return host.output();
}

}  // namespace daydir

#endif  // DAYDIR_RUN_ON_MEMORY_HOST_H_
