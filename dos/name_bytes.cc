// The bytes of DOS names: upper-casing and the bytes no name holds.
#include "dos/name_bytes.h"

namespace dos {

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = upper_byte(c);
  }
  return out;
}

bool refused_name_byte(char c) {
  if (static_cast<unsigned char>(c) < 32) {
    return true;
  }
  constexpr std::string_view kRefused = "\"+,:;<=>[]|";
  return kRefused.find(c) != std::string_view::npos;
}

}  // namespace dos
