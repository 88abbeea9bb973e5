// Fuzz target: reading lines from a file of any bytes until its end. No
// line holds a zero byte or a carriage return that is not behind a line
// feed, and the lines never hold more bytes than the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/files.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace {

void read_all() {
  common::open_input("DATA.TXT", 1);
  std::size_t total = 0;
  while (!common::at_end(1)) {
    const common::Text line = common::read_line(1);
    const std::string_view bytes = line.view();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      fuzz::require(bytes[i] != '\0', "a zero byte in a line");
      fuzz::require(bytes[i] != '\r' || (i > 0 && bytes[i - 1] == '\n'),
                    "a carriage return that should have ended the line");
    }
    total += bytes.size();
    fuzz::require(total <= fuzz::input().size(), "more bytes than the file");
  }
  common::close_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  host::MemoryHost host;
  host.set_current("WORK");
  host.add_file("C:\\WORK\\DATA.TXT",
                std::string(reinterpret_cast<const char*>(data), size));
  fuzz::run(host, data, size, &read_all);
  return 0;
}
