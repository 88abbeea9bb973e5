// Fuzz target: a whole ROWPICK run for any command tail (after the first
// byte), on a directory with a file of twelve lines; the first byte picks
// the screen (bit 0, with a key for every wait) or the stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "rowpick/main_routine.h"
#include "rowpick/program_values.h"

namespace {

void reset_values() { rowpick::values() = rowpick::ProgramValues{}; }

std::string twelve_lines() {
  std::string bytes;
  for (int i = 1; i <= 12; ++i) {
    bytes += "line " + std::to_string(i) + "\r\n";
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  host::MemoryHost host;
  host.set_current("WORK");
  host.add_file("C:\\WORK\\DATA.TXT", twelve_lines());
  host.add_file("C:\\WORK\\EMPTY.TXT", "");
  host.add_directory("C:\\WORK\\SUB");
  const bool screen = (data[0] & 1U) != 0;
  fuzz::run_tail(host, data, size, 1, screen, &rowpick::main_routine,
                 fuzz::RunSetup{.program = rowpick::kProgram,
                                .reset_values = &reset_values});
  return 0;
}
