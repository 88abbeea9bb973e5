// Fuzz target: a whole DAYDIR run for any command tail: reading the layout,
// building the name, the directory action with its log and the numbered
// retry. The first two bytes pick the day (1 to 31) and the month (1 to
// 12) of the clock; bit 7 of the first puts the run on the screen, with a
// key for every wait. The rest is the tail.
#include <cstddef>
#include <cstdint>
#include <string>

#include "daydir/main_routine.h"
#include "daydir/program_values.h"
#include "fuzz/fuzz_support.h"

namespace {

void reset_values() { daydir::values() = daydir::ProgramValues{}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) {
    return 0;
  }
  host::MemoryHost host;
  host.set_current("WORK");
  const int day = 1 + (data[0] & 0x7F) % 31;
  const int month = 1 + data[1] % 12;
  host.set_clock({1999, month, day, 14, 5, 9, 0});
  // The default name already taken, so that the numbered retry runs.
  host.add_directory("C:\\WORK\\1999" + std::to_string(100 + month).substr(1) +
                     std::to_string(100 + day).substr(1));
  const bool screen = (data[0] & 0x80U) != 0;
  fuzz::run_tail(host, data, size, 2, screen, &daydir::main_routine,
                 fuzz::RunSetup{.program = daydir::kProgram,
                                .reset_values = &reset_values});
  return 0;
}
