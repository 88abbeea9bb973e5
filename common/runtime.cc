// The program-wide state of the common services and the program's frame:
// setting up, running the main routine, ending with status 0.
#include "common/runtime.h"

#include "common/console.h"
#include "common/errors.h"

namespace common {

namespace detail {
// Set up before any code runs (constant initialisation), so a text made
// before `start_runtime` counts against the store like any other.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
constinit Runtime the_runtime;
}  // namespace detail

void start_runtime(host::Host& host, const ProgramInfo& program) {
  Runtime& rt = detail::the_runtime;
  const std::size_t used = rt.text_store_used;
  rt = Runtime{};
  rt.text_store_used = used;  // texts that outlive a run keep their count
  rt.host = &host;
  rt.program = program;
  console_start();
}

int run_program(host::Host& host, const ProgramInfo& program,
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
  }
  return 0;
}

}  // namespace common
