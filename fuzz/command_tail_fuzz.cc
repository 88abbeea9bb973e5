// Fuzz target: the command tail as the host hands it over, any bytes. What
// comes out has no leading blank, no carriage return or zero byte, no
// lower-case letter, and fits a text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace {

void take_tail() {
  const common::Text tail = common::command_tail();
  const std::string_view bytes = tail.view();
  fuzz::require(bytes.size() <= common::kMaxText, "a tail longer than a text");
  fuzz::require(bytes.empty() || bytes.front() != ' ', "a leading blank");
  for (const char c : bytes) {
    fuzz::require(c != '\r' && c != '\0', "a CR or zero byte in the tail");
    fuzz::require(c < 'a' || c > 'z', "a lower-case letter in the tail");
  }
  fuzz::require(bytes.size() <= fuzz::input().size(), "the tail grew");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  host::MemoryHost host;
  host.set_tail(std::string(reinterpret_cast<const char*>(data), size));
  fuzz::run(host, data, size, &take_tail);
  return 0;
}
