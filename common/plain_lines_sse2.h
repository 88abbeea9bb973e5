// The measure of plain lines 16 bytes at a time in the SSE2 vector
// registers, which every x86-64 processor has: a block turned into bit
// masks, and whole blocks checked at once. Empty where the compiler does not
// target SSE2: the measure then takes every block byte by byte.
#ifndef COMMON_PLAIN_LINES_SSE2_H_
#define COMMON_PLAIN_LINES_SSE2_H_

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/line_scan.h"
#include "common/plain_line_blocks.h"
#include "common/plain_lines.h"

namespace common::detail {

// The masks of the 64 bytes from q; q[-1] is the byte before them.
inline BlockMasks masks_by_16(const std::uint8_t* q, const LineStops& stops) {
  BlockMasks m;
  const auto splat = [](std::uint8_t b) {
    return _mm_set1_epi8(static_cast<char>(b));
  };
  const __m128i cr = splat(kCarriageReturn);
  const __m128i lf = splat(kLineFeed);
  const __m128i ctrl_z = splat(kCtrlZ);
  const __m128i nul = _mm_setzero_si128();
  const bool pair = stops.pair != nullptr;
  for (unsigned i = 0; i < kBlock / 16; ++i) {
    const __m128i v = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(q + 16 * i));  // NOLINT
    const auto bits = [i](__m128i hits) {
      return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))}
             << (16 * i);
    };
    m.cr |= bits(_mm_cmpeq_epi8(v, cr));
    m.lf |= bits(_mm_cmpeq_epi8(v, lf));
    __m128i stop =
        _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, ctrl_z));
    if (pair) {
      const __m128i w = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(q + 16 * i - 1));  // NOLINT
      stop = _mm_or_si128(
          stop, _mm_and_si128(
                    _mm_cmpeq_epi8(_mm_or_si128(w, splat(stops.pair[0].fold)),
                                   splat(stops.pair[0].want)),
                    _mm_cmpeq_epi8(_mm_or_si128(v, splat(stops.pair[1].fold)),
                                   splat(stops.pair[1].want))));
    }
    m.stop |= bits(stop);
  }
  return m;
}

// The bits of a 16-byte compare, placed at the i-th 16 of a block.
inline std::uint64_t bits16(__m128i hits, unsigned i) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))}
         << (16 * i);
}

// The checked blocks from offset `at` on, looked at 16 bytes at a time
// (see Checked); kEmpty and kPair say which of the stops apply.
template <bool kEmpty, bool kPair>
Checked run_by_16(const std::uint8_t* p, std::size_t at, std::size_t size,
                  const LineStops& stops, LineFollower& lines) {
  const auto splat = [](std::uint8_t b) {
    return _mm_set1_epi8(static_cast<char>(b));
  };
  const __m128i cr = splat(kCarriageReturn);
  const __m128i lf = splat(kLineFeed);
  const __m128i ctrl_z = splat(kCtrlZ);
  const __m128i nul = _mm_setzero_si128();
  const FoldedMatch none;
  const FoldedMatch& first = kPair ? stops.pair[0] : none;
  const FoldedMatch& second = kPair ? stops.pair[1] : none;
  const __m128i fold1 = splat(first.fold);
  const __m128i want1 = splat(first.want);
  const __m128i fold2 = splat(second.fold);
  const __m128i want2 = splat(second.want);
  for (; size - at >= kBlock; at += kBlock) {
    const std::uint8_t* q = p + at;
    __m128i out_of_place[kBlock / 16];  // NOLINT: vectors, not objects
    __m128i any = nul;
    std::uint64_t feeds = 0;
    for (unsigned i = 0; i < kBlock / 16; ++i) {
      const __m128i v = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(q + 16 * i));  // NOLINT
      const __m128i w = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(q + 16 * i - 1));  // NOLINT
      const __m128i is_lf = _mm_cmpeq_epi8(v, lf);
      __m128i bad = _mm_or_si128(
          _mm_xor_si128(is_lf, _mm_cmpeq_epi8(w, cr)),
          _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, ctrl_z)));
      if constexpr (kEmpty) {
        bad = _mm_or_si128(
            bad, _mm_and_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(w, lf)));
      }
      if constexpr (kPair) {
        bad = _mm_or_si128(
            bad, _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(w, fold1), want1),
                               _mm_cmpeq_epi8(_mm_or_si128(v, fold2), want2)));
      }
      out_of_place[i] = bad;
      any = _mm_or_si128(any, bad);
      feeds |= bits16(is_lf, i);
    }
    const bool ends_in_cr = q[kBlock - 1] == kCarriageReturn;
    if (_mm_movemask_epi8(any) != 0) {
      std::uint64_t stop = 0;
      for (unsigned i = 0; i < kBlock / 16; ++i) {
        stop |= bits16(out_of_place[i], i);
      }
      lines.take_checked(feeds & below_first(stop), ends_in_cr, at);
      return {at, true};
    }
    if (!lines.take_checked(feeds, ends_in_cr, at)) {
      return {at, true};
    }
  }
  return {at, false};
}

}  // namespace common::detail

#endif  // __SSE2__

#endif  // COMMON_PLAIN_LINES_SSE2_H_
