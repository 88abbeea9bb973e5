// For ROWPICK's unit tests: one whole run of the program on an in-memory
// host whose current directory is C:\WORK, with the output on the stream.
#ifndef ROWPICK_RUN_ON_MEMORY_HOST_H_
#define ROWPICK_RUN_ON_MEMORY_HOST_H_

#include <string>
#include <utility>

#include "common/runtime.h"
#include "common/test_support.h"
#include "host/memory/memory_host.h"
#include "rowpick/main_routine.h"
#include "rowpick/program_values.h"

namespace rowpick {

// A host with standard output redirected and C:\WORK current.
inline void prepare(host::MemoryHost& host) {
  common::prepare_program_host(host);
}

// Runs ROWPICK with the tail on the host; returns what it wrote.
inline std::string run_rowpick(host::MemoryHost& host, std::string tail) {
  return common::run_once(host, kProgram, &main_routine, std::move(tail));
}

// What a whole run prints for "?": the help screen.
inline std::string help_output() {
  host::MemoryHost host;
  prepare(host);
  return run_rowpick(host, "?");
}

}  // namespace rowpick

#endif  // ROWPICK_RUN_ON_MEMORY_HOST_H_
