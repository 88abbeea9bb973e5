// The look at 16 bytes at once in the SSE2 vector registers, which every
// x86-64 processor has, that the search for line bytes (line_scan.h) is
// built on. Empty where the compiler does not target SSE2: the search then
// looks at one byte at a time.
#ifndef COMMON_LINE_SCAN_SSE2_H_
#define COMMON_LINE_SCAN_SSE2_H_

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace common::detail {

// The bytes among the 16 from p that are at most `highest`, as bits (bit i
// for p[i]).
inline unsigned bytes_at_most_of_16(const std::uint8_t* p,
                                    std::uint8_t highest) {
  const __m128i top = _mm_set1_epi8(static_cast<char>(highest));
  const __m128i block =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));  // NOLINT
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, top), block);
  return static_cast<unsigned>(_mm_movemask_epi8(low));
}

}  // namespace common::detail

#endif  // __SSE2__

#endif  // COMMON_LINE_SCAN_SSE2_H_
