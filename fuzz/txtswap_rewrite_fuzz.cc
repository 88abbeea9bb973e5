// Fuzz target: TXTSWAP's rewriting of one line against the scan written
// out plainly: from left to right, the window of the find text's length,
// raised to upper case for a to z only, either equals the find text (the
// replacement goes out and the scan jumps behind the match) or the byte
// goes out as it is. Input: the find length (1 to 8), the replacement
// length (1 to 32), the find text, the replacement, then the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "txtswap/line_rewriting.h"

namespace {

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 0x20);
    }
  }
  return s;
}

struct Parts {
  std::string find;
  std::string replacement;
  std::string line;
};

Parts parts_of(std::string_view in) {
  const std::size_t find_length = 1 + static_cast<std::uint8_t>(in[0]) % 8;
  const std::size_t replacement_length =
      1 + static_cast<std::uint8_t>(in[1]) % 32;
  in.remove_prefix(2);
  Parts p;
  p.find = upper(std::string(in.substr(0, find_length)));
  in.remove_prefix(std::min(in.size(), find_length));
  p.replacement = upper(std::string(in.substr(0, replacement_length)));
  in.remove_prefix(std::min(in.size(), replacement_length));
  p.line = std::string(in.substr(0, 512));
  return p;
}

std::string expected_rewrite(const Parts& p) {
  std::string out;
  std::size_t pos = 0;
  while (pos < p.line.size()) {
    if (upper(p.line.substr(pos, p.find.size())) == p.find) {
      out += p.replacement;
      pos += p.find.size();
    } else {
      out += p.line[pos];
      ++pos;
    }
  }
  return out;
}

void rewrite() {
  const Parts p = parts_of(fuzz::input());
  if (p.find.empty()) {
    return;  // an empty find text is the endless rewrite, tested elsewhere
  }
  common::Text output;
  txtswap::rewrite_line(common::Text(p.line), common::Text(p.find),
                        common::Text(p.replacement), output);
  fuzz::require(output.view() == expected_rewrite(p),
                "a line rewritten differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) {
    return 0;
  }
  host::MemoryHost host;
  fuzz::run(host, data, size, &rewrite);
  return 0;
}
