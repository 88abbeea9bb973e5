// Running one fuzz input through the common services: a fresh program run
// on the in-memory host, so that every numbered error ends the run the way
// it ends a real program (the report, status 0) instead of the process.
// After the run, what a run must give back is checked: every handle closed
// and the text store as it was, so that nothing leaks from one run into the
// next.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/runtime.h"
#include "host/memory/memory_host.h"

namespace fuzz {

// The input of the current run, for the routine to read.
std::string_view input();

// Stops the process (a finding for the fuzzer) when a property fails.
void require(bool holds, const char* what);

// How a run is made.
struct RunSetup {
  common::ProgramInfo program{"FUZZ    ", false};
  // True: standard input and output redirected (an untrapped error never
  // waits for a key). False: the host is left as the target set it up.
  bool redirect = true;
  // Gives the program's own working values back after the run, so that
  // their texts leave the store before it is checked.
  void (*reset_values)() = nullptr;
};

// Runs `routine` as a program's main routine on `host`, with `input()`
// returning the bytes given, then checks that the run gave back its
// handles and its texts.
void run(host::MemoryHost& host, std::string_view bytes, void (*routine)(),
         const RunSetup& setup = {});

// The same for the raw bytes libFuzzer hands over.
inline void run(host::MemoryHost& host, const std::uint8_t* data,
                std::size_t size, void (*routine)(),
                const RunSetup& setup = {}) {
  run(host,
      std::string_view(reinterpret_cast<const char*>(data), size),  // NOLINT
      routine, setup);
}

// A whole program run for a command tail: the tail is the input from byte
// `tail_from` on. With `screen` the console is the screen, with a key
// queued for every wait; otherwise standard input and output are
// redirected (the setup's `redirect` is set to match).
void run_tail(host::MemoryHost& host, const std::uint8_t* data,
              std::size_t size, std::size_t tail_from, bool screen,
              void (*routine)(), RunSetup setup);

}  // namespace fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_
