// The program-wide state of the common services, in one place: the host the
// program runs on, the text store, the error state, the console and the open
// channels. One instance per program run, made by `run_main_routine`.
#ifndef COMMON_RUNTIME_H_
#define COMMON_RUNTIME_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/console.h"
#include "common/errors.h"
#include "common/files.h"
#include "host/host.h"

namespace common {

// What a program tells the library about itself.
struct ProgramInfo {
  // The module name as an 8-character field: "TXTSWAP ", "DAYDIR  ".
  const char* module_name = "        ";
  // True for a program that keeps an entry for each statement (one that
  // resumes); false for one whose statement list is empty.
  bool statement_list = false;
};

struct ErrorState {
  ErrorTrap handler = nullptr;
  std::uint16_t current = 0;
  std::uint32_t line = 0;
  bool handler_running = false;
  bool reporting = false;      // `fatal_report` is writing its report
  bool ending = false;         // the program is ending: the host finishes
  int statement_depth = 0;     // statements running, one inside the other
  int resume_depth = 0;        // the statement a retry runs again
  std::uintptr_t address = 0;  // the failing point, for `fatal_report`
};

// `start_runtime` sets each member afresh, one by one.
struct Runtime {
  host::Host* host = nullptr;
  ProgramInfo program;
  std::size_t text_store_used = 0;
  ErrorState errors;
  EndStep end_step = nullptr;
  Console console;
  ChannelTable channels;
};

namespace detail {
// The one instance, defined in runtime.cc; reached only through `runtime`.
// It is reached several times for every line a program reads or writes,
// so the accessor is inline.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern Runtime the_runtime;
}  // namespace detail

// The running program's state.
inline Runtime& runtime() { return detail::the_runtime; }
inline host::Host& the_host() { return *detail::the_runtime.host; }

// Starts a fresh runtime over a host (the program's start; also what tests
// use before they call common services directly).
void start_runtime(host::Host& host, const ProgramInfo& program);

// Runs a program's main routine on a host: sets the services up, runs the
// routine, ends as `end_program` does (or with error 19 when the handler is
// still running), and returns the exit status, which is always 0.
int run_main_routine(host::Host& host, const ProgramInfo& program,
                     void (*main_routine)());

// How a program makes its real host from its arguments.
using HostMaker = std::unique_ptr<host::Host> (*)(int argc, char** argv);

// A program's whole run on its real host: the room for the run and a
// memory reserve taken first (see memory_guard.h), the host made, the main
// routine run. Too little memory for the room, the reserve or the host is
// the start-up report "Out of memory", written without memory when need
// be. Always returns 0.
int run_on_native_host(HostMaker make_host, int argc, char** argv,
                       const ProgramInfo& program, void (*main_routine)());

}  // namespace common

#endif  // COMMON_RUNTIME_H_
