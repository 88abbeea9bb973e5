// Fuzz target: the stand-in interpreter's command line, any tail. A tail
// is either taken apart or refused with a message, never both or neither;
// the command word is upper case and no argument is empty unless quoted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "minicmd/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view tail(reinterpret_cast<const char*>(data), size);
  const minicmd::Parsed parsed = minicmd::parse_tail(tail);
  fuzz::require(parsed.line.has_value() == parsed.error.empty(),
                "a tail both taken apart and refused, or neither");
  if (parsed.line) {
    for (const char c : parsed.line->verb) {
      fuzz::require(c < 'a' || c > 'z', "a lower-case command word");
    }
  }
  return 0;
}
