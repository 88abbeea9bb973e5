// The checked blocks of the measure of plain lines 32 bytes at a time in
// the AVX2 vector registers, compiled for them function by function: the
// processor is asked before they are used (cpu_features.h). Built on x86-64
// alone, where COMMON_SCAN_32_BYTES says they are there.
#ifndef COMMON_PLAIN_LINES_AVX2_H_
#define COMMON_PLAIN_LINES_AVX2_H_

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/line_scan.h"
#include "common/plain_line_blocks.h"
#include "common/plain_lines.h"

#define COMMON_SCAN_32_BYTES 1

namespace common::detail {

__attribute__((target("avx2"))) inline __m256i splat32(std::uint8_t b) {
  return _mm256_set1_epi8(static_cast<char>(b));
}

// The bits of a 32-byte compare, placed at the i-th 32 of a block.
__attribute__((target("avx2"))) inline std::uint64_t bits32(__m256i hits,
                                                            unsigned i) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits))}
         << (32 * i);
}

// The checked blocks from offset `at` on, looked at 32 bytes at a time
// (see Checked); kEmpty and kPair say which of the stops apply.
template <bool kEmpty, bool kPair>
__attribute__((target("avx2"))) Checked run_by_32(const std::uint8_t* p,
                                                  std::size_t at,
                                                  std::size_t size,
                                                  const LineStops& stops,
                                                  LineFollower& lines) {
  const __m256i cr = splat32(kCarriageReturn);
  const __m256i lf = splat32(kLineFeed);
  const __m256i ctrl_z = splat32(kCtrlZ);
  const __m256i nul = _mm256_setzero_si256();
  const FoldedMatch none;
  const FoldedMatch& first = kPair ? stops.pair[0] : none;
  const FoldedMatch& second = kPair ? stops.pair[1] : none;
  const __m256i fold1 = splat32(first.fold);
  const __m256i want1 = splat32(first.want);
  const __m256i fold2 = splat32(second.fold);
  const __m256i want2 = splat32(second.want);
  for (; size - at >= kBlock; at += kBlock) {
    const std::uint8_t* q = p + at;
    __m256i out_of_place[kBlock / 32];  // NOLINT: vectors, not objects
    std::uint64_t feeds = 0;
    for (unsigned i = 0; i < kBlock / 32; ++i) {
      const __m256i v = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(q + 32 * i));  // NOLINT
      const __m256i w = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(q + 32 * i - 1));  // NOLINT
      const __m256i is_lf = _mm256_cmpeq_epi8(v, lf);
      __m256i bad =
          _mm256_or_si256(_mm256_xor_si256(is_lf, _mm256_cmpeq_epi8(w, cr)),
                          _mm256_or_si256(_mm256_cmpeq_epi8(v, nul),
                                          _mm256_cmpeq_epi8(v, ctrl_z)));
      if constexpr (kEmpty) {
        bad = _mm256_or_si256(bad, _mm256_and_si256(_mm256_cmpeq_epi8(v, cr),
                                                    _mm256_cmpeq_epi8(w, lf)));
      }
      if constexpr (kPair) {
        bad = _mm256_or_si256(
            bad, _mm256_and_si256(
                     _mm256_cmpeq_epi8(_mm256_or_si256(w, fold1), want1),
                     _mm256_cmpeq_epi8(_mm256_or_si256(v, fold2), want2)));
      }
      out_of_place[i] = bad;
      feeds |= bits32(is_lf, i);
    }
    const bool ends_in_cr = q[kBlock - 1] == kCarriageReturn;
    const __m256i any = _mm256_or_si256(out_of_place[0], out_of_place[1]);
    if (_mm256_testz_si256(any, any) == 0) {
      const std::uint64_t stop =
          bits32(out_of_place[0], 0) | bits32(out_of_place[1], 1);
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

#endif  // __GNUC__ && __x86_64__

#endif  // COMMON_PLAIN_LINES_AVX2_H_
