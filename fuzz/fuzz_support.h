// Running one fuzz input through the common services: a fresh program run
// on the in-memory host, so that every numbered error ends the run the way
// it ends a real program (the report, status 0) instead of the process.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/memory_host.h"

namespace fuzz {

// The input of the current run, for the routine to read.
std::string_view input();

// Runs `routine` as a program's main routine on `host`, with `input()`
// returning the bytes given.
void run(host::MemoryHost& host, const std::uint8_t* data, std::size_t size,
         void (*routine)());

}  // namespace fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_
