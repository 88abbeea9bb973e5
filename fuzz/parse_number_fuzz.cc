// Fuzz target: reading a number from any text, then rounding it.
#include <cstddef>
#include <cstdint>

#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace {

void parse() {
  const double value = common::parse_number(common::Text(fuzz::input()));
  (void)common::round_int32(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  host::MemoryHost host;
  fuzz::run(host, data, size, &parse);
  return 0;
}
