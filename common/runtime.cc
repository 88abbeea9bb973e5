// The program-wide state of the common services and the program's frame:
// setting up, running the main routine, ending with status 0.
#include "common/runtime.h"

#include <new>

#include "common/console.h"
#include "common/errors.h"
#include "common/memory_guard.h"
#include "host/native_host.h"

namespace common {

namespace detail {
// Set up before any code runs (constant initialisation), so a text made
// before `start_runtime` counts against the store like any other.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
constinit Runtime the_runtime;
}  // namespace detail

void start_runtime(host::Host& host, const ProgramInfo& program) {
  Runtime& rt = detail::the_runtime;
  // Every part but the text store's count (texts that outlive a run keep
  // it) made afresh in place: a whole fresh Runtime would first be built on
  // the stack, the channel table alone some 30 KB of it, and copied over.
  rt.errors = ErrorState{};
  rt.end_step = nullptr;
  rt.console = Console{};
  for (auto& channel : rt.channels.open) {
    channel.reset();
  }
  rt.host = &host;
  rt.program = program;
  console_start();
}

int run_main_routine(host::Host& host, const ProgramInfo& program,
                     void (*main_routine)()) {
  try {
    start_runtime(host, program);
    main_routine();
    // The end of the main routine's code.
    if (runtime().errors.handler_running) {
      raise_error(19);
    }
    end_program();
  } catch (const ProgramEnd&) {  // NOLINT(bugprone-empty-catch)
    // The program has ended; the host was finished by `end_program`.
  } catch (const RetryStatement&) {
    // A retry that found no statement to run again.
    try {
      fatal_report(20);
    } catch (const ProgramEnd&) {  // NOLINT(bugprone-empty-catch)
    }
  } catch (...) {  // NOLINT(bugprone-empty-catch)
    // Nothing else may end a program with another status: a host that
    // ended at once, an allocation that failed where no error could be
    // raised.
  }
  return 0;
}

int run_on_native_host(HostMaker make_host, int argc, char** argv,
                       const ProgramInfo& program, void (*main_routine)()) {
  const MemoryGuard guard;
  if (!guard.held()) {
    // Too little memory for the run: the start-up refusal, from no memory.
    host::write_stdout_at_once(kOutOfMemoryWords);
    return 0;
  }
  std::unique_ptr<host::Host> host;
  try {
    host = make_host(argc, argv);
  } catch (const std::bad_alloc&) {
    // The reserve is given back by now: with it the host can be made, to
    // report the start-up refusal and leave the machine as it was.
    try {
      host = make_host(argc, argv);
    } catch (...) {
      // Not even that: the report from no memory.
      host::write_stdout_at_once(kOutOfMemoryWords);
      return 0;
    }
    try {
      start_runtime(*host, program);
      fatal_report(kOutOfMemoryAtStart);
    } catch (...) {  // NOLINT(bugprone-empty-catch)
    }
    runtime().host = nullptr;
    return 0;
  }
  const int status = run_main_routine(*host, program, main_routine);
  runtime().host = nullptr;
  return status;
}

}  // namespace common
