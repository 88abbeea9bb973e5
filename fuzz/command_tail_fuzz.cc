// Fuzz target: the command tail as the host hands it over, any bytes,
// against the rule written out plainly: leading blanks (0x20 only) skipped,
// cut at the first carriage return or zero byte, a to z raised; the same
// text at every call.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string expected_tail(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && raw[i] == ' ') {
    ++i;
  }
  std::string out;
  for (; i < raw.size() && raw[i] != '\r' && raw[i] != '\0'; ++i) {
    const char c = raw[i];
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c);
  }
  return out;
}

void take_tail() {
  const common::Text tail = common::command_tail();
  fuzz::require(tail.view() == expected_tail(fuzz::input()),
                "the tail differs from the rule");
  fuzz::require(common::command_tail() == tail,
                "a second call gave another tail");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  host::MemoryHost host;
  host.set_tail(std::string(reinterpret_cast<const char*>(data), size));
  fuzz::run(host, data, size, &take_tail);
  return 0;
}
