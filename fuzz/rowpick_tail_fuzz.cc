// Fuzz target: a whole ROWPICK run for any command tail (after the first
// byte), on a directory with a file of twelve lines; the first byte picks
// the screen (bit 0, with a key for every wait) or the stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "rowpick/main_routine.h"
#include "rowpick/state.h"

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
  if (screen) {
    host.set_redirected(false, false);
    host.queue_key("x");
    host.queue_late_key("x");
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  host.set_tail(std::string(bytes.substr(1)));
  fuzz::run(host, bytes, &rowpick::main_routine,
            fuzz::RunSetup{.program = {"ROWPICK ", false},
                           .redirect = !screen,
                           .reset_values = &reset_values});
  return 0;
}
