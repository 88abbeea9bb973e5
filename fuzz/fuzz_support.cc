// Running one fuzz input as a program run on the in-memory host.
#include "fuzz/fuzz_support.h"

#include "common/runtime.h"

namespace fuzz {

namespace {
std::string_view current_input;
}  // namespace

std::string_view input() { return current_input; }

void run(host::MemoryHost& host, const std::uint8_t* data, std::size_t size,
         void (*routine)()) {
  // Redirected both ways, so that the report for an untrapped error does
  // not wait for a key that never comes.
  host.set_redirected(true, true);
  current_input =
      std::string_view(reinterpret_cast<const char*>(data), size);
  common::run_program(host, common::ProgramInfo{"FUZZ    ", false}, routine);
}

}  // namespace fuzz
