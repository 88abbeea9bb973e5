// The bytes that end or shape a line of a text file (NUL, line feed,
// carriage return, Ctrl-Z) and a fast search for the next of them, shared
// by line reading and by the look over a whole text before it is rewritten.
#ifndef COMMON_LINE_SCAN_H_
#define COMMON_LINE_SCAN_H_

#include <array>
#include <bit>
#include <cstdint>

#include "common/line_scan_sse2.h"

namespace common {

inline constexpr std::uint8_t kNul = 0;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kCtrlZ = 26;

// The bytes that need a look of their own while a line is read.
inline constexpr std::array<bool, 256> kLineByte = [] {
  std::array<bool, 256> special{};
  special[kNul] = true;
  special[kLineFeed] = true;
  special[kCarriageReturn] = true;
  special[kCtrlZ] = true;
  return special;
}();

// The first byte at or after p that needs a look of its own, or end. All
// such bytes are below 27: sixteen bytes at a time are passed over while
// none of them is, and a low byte that needs no look (a Tab) is passed by.
// The few bytes at the end of the buffer, and every byte on a processor
// without the vector registers, are looked at one by one.
inline const std::uint8_t* find_line_byte(const std::uint8_t* p,
                                          const std::uint8_t* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const unsigned mask = detail::bytes_at_most_of_16(p, kCtrlZ);
    if (mask == 0) {
      p += 16;
      continue;
    }
    p += std::countr_zero(mask);
    if (kLineByte[*p]) {
      return p;
    }
    ++p;
  }
#endif
  while (p != end && !kLineByte[*p]) {
    ++p;
  }
  return p;
}

}  // namespace common

#endif  // COMMON_LINE_SCAN_H_
