// Fuzz target: reading lines from a file of any bytes until its end,
// against the reading rule written out plainly over the whole file: a
// carriage return ends a line and takes one line feed after it; a line
// feed stays in the line, and so does a carriage return right after it;
// zero bytes are dropped; a Ctrl-Z or the end of the file ends the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<std::string> expected_lines(std::string_view file) {
  const std::string_view text = file.substr(0, file.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::string line;
    while (pos < text.size()) {
      const char c = text[pos++];
      if (c == '\r') {
        if (pos < text.size() && text[pos] == '\n') {
          ++pos;
        }
        break;
      }
      if (c == '\n') {
        line.push_back(c);
        if (pos < text.size() && text[pos] == '\r') {
          line.push_back('\r');
          ++pos;
        }
      } else if (c != '\0') {
        line.push_back(c);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

void read_all() {
  const std::vector<std::string> expected = expected_lines(fuzz::input());
  common::open_input("DATA.TXT", 1);
  std::size_t n = 0;
  while (!common::at_end(1)) {
    const common::Text line = common::read_line(1);
    fuzz::require(n < expected.size(), "more lines than the file holds");
    fuzz::require(line.view() == expected[n], "a line read differently");
    ++n;
  }
  fuzz::require(n == expected.size(), "fewer lines than the file holds");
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
