// Fuzz target: console output of any bytes, on the screen model (first
// byte even) or on the redirected stream (odd), with colours and rows
// changed between the bytes. The cursor stays on the screen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/console.h"
#include "common/runtime.h"
#include "fuzz/fuzz_support.h"

namespace {

void put_all() {
  const std::string_view bytes = fuzz::input().substr(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // A byte 0xFF is followed by a setting: a row or a colour.
    if (b == 0xFF && i + 1 < bytes.size()) {
      const auto arg = static_cast<std::uint8_t>(bytes[++i]);
      if (arg < 25) {
        common::set_row(arg + 1);
      } else if (arg < 57) {
        common::set_colour(arg - 25);
      } else {
        common::tab_to(arg - 56);
      }
      continue;
    }
    common::console_put(b);
    const common::Console& con = common::runtime().console;
    fuzz::require(con.row >= 1 && con.row <= 25, "cursor row off the screen");
    fuzz::require(con.column >= 1 && con.column <= 81,
                  "cursor column off the screen");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  host::MemoryHost host;
  const bool stream = (data[0] & 1U) != 0;
  host.set_redirected(stream, true);
  host.memory_screen().set_start({1 + (data[0] >> 1U) % 25, 1});
  fuzz::run(host, data, size, &put_all, fuzz::RunSetup{.redirect = false});
  return 0;
}
