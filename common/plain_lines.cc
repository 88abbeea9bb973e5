// The measure of ordinary lines. Blocks of 64 bytes are checked in the
// vector registers: a line feed must stand after every carriage return and
// nowhere else, and no NUL, Ctrl-Z or stop may stand at all. Of a block
// that passes, only the first and last line feed are looked at, since a
// line wholly inside a block is short; in one that fails, the lines end
// before the first byte out of place. A first block with no byte before it
// to read, the last bytes, and every block when the limit is shorter than
// a block's lines, are turned into bit masks and taken line by line.
#include "common/plain_lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define COMMON_SCAN_32_BYTES 1
#endif

#include "common/cpu_features.h"
#include "common/line_scan.h"

namespace common {

namespace {

constexpr std::size_t kBlock = 64;
// The longest a line can be that begins and ends inside one block.
constexpr std::size_t kLongestInBlock = kBlock - 3;

struct BlockMasks {
  std::uint64_t cr = 0;    // carriage returns
  std::uint64_t lf = 0;    // line feeds
  std::uint64_t stop = 0;  // NUL, Ctrl-Z, and the second byte of a pair
};

#if !defined(__SSE2__)
// Whether byte b meets m.
bool meets(std::uint8_t b, const FoldedMatch& m) {
  return static_cast<std::uint8_t>(b | m.fold) == m.want;
}
#endif

// The masks of the 64 bytes from q; q[-1] is the byte before them.
BlockMasks masks_of(const std::uint8_t* q, const LineStops& stops) {
  BlockMasks m;
#if defined(__SSE2__)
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
#else
  for (unsigned i = 0; i < kBlock; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (q[i] == kCarriageReturn) {
      m.cr |= bit;
    } else if (q[i] == kLineFeed) {
      m.lf |= bit;
    } else if (q[i] == kNul || q[i] == kCtrlZ) {
      m.stop |= bit;
    }
    if (stops.pair != nullptr && meets(q[i - 1], stops.pair[0]) &&
        meets(q[i], stops.pair[1])) {
      m.stop |= bit;
    }
  }
#endif
  return m;
}

// The bits below the lowest one set in x (x not 0).
std::uint64_t below_first(std::uint64_t x) { return (x & (~x + 1)) - 1; }

// Follows the lines block by block: from the masks of a block, or, for a
// block that passed the check, from its line feeds alone.
class LineFollower {
 public:
  LineFollower(std::size_t limit, bool stop_at_empty)
      : limit_(limit), stop_at_empty_(stop_at_empty) {}

  // The block at offset `at`, as masks; false once the lines end in it.
  bool take(const BlockMasks& m, std::size_t at) {
    const std::uint64_t due = (m.cr << 1U) | (cr_before_ ? 1U : 0U);
    std::uint64_t stop = m.stop | (m.lf ^ due);
    if (stop_at_empty_) {
      const std::uint64_t starts = (m.lf << 1U) | (line_start_ == at ? 1U : 0U);
      stop |= m.cr & starts;
    }
    std::uint64_t ends = m.lf;
    if (stop != 0) {
      ends &= below_first(stop);
    }
    for (; ends != 0; ends &= ends - 1) {
      const std::size_t after =
          at + static_cast<std::size_t>(std::countr_zero(ends)) + 1;
      if (after - line_start_ - 2 > limit_) {
        return false;
      }
      line_start_ = after;
    }
    return stop == 0 && block_done(m.cr >> 63U != 0, at);
  }

  // A block that passed the check, with its line feeds; false once the
  // lines end in it. Only for a limit that a line inside a block meets.
  bool take_checked(std::uint64_t lf, bool ends_in_cr, std::size_t at) {
    if (lf != 0) {
      // The line that reaches into the block from before: its carriage
      // return is right before the line feed, at or after its start.
      const auto first = static_cast<std::size_t>(std::countr_zero(lf));
      if (at + first - 1 - line_start_ > limit_) {
        return false;
      }
      line_start_ =
          at + kBlock - static_cast<std::size_t>(std::countl_zero(lf));
    }
    return block_done(ends_in_cr, at);
  }

  [[nodiscard]] std::size_t bytes() const { return line_start_; }

 private:
  // The end of a block: false when the line not yet ended is already
  // longer than the limit.
  bool block_done(bool ends_in_cr, std::size_t at) {
    const std::size_t open = at + kBlock - line_start_;
    if (open > 0 && open - 1 > limit_) {
      return false;
    }
    cr_before_ = ends_in_cr;
    return true;
  }

  std::size_t limit_;
  bool stop_at_empty_;
  std::size_t line_start_ = 0;  // where the line not yet ended begins
  bool cr_before_ = false;      // the block before ended in a carriage return
};

#if defined(__SSE2__)
// The checked blocks from offset `at` on, while there are whole ones; the
// byte before each is read. In the first block that fails the check, the
// lines end before the line of its first byte out of place. Returns where
// the blocks not looked at begin, and whether the lines ended.
struct Checked {
  std::size_t at;
  bool ended;
};
using CheckedRun = Checked (*)(const std::uint8_t*, std::size_t, std::size_t,
                               const LineStops&, LineFollower&);

// The bits of a 16-byte compare, placed at the i-th 16 of a block.
inline std::uint64_t bits16(__m128i hits, unsigned i) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))}
         << (16 * i);
}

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

#if defined(COMMON_SCAN_32_BYTES)
__attribute__((target("avx2"))) inline __m256i splat32(std::uint8_t b) {
  return _mm256_set1_epi8(static_cast<char>(b));
}

// The bits of a 32-byte compare, placed at the i-th 32 of a block.
__attribute__((target("avx2"))) inline std::uint64_t bits32(__m256i hits,
                                                            unsigned i) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits))}
         << (32 * i);
}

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
#endif

template <bool kEmpty, bool kPair>
CheckedRun run_for(ScanWidth width) {
#if defined(COMMON_SCAN_32_BYTES)
  if (width != ScanWidth::k16Bytes && can_scan_32_bytes()) {
    return run_by_32<kEmpty, kPair>;
  }
#else
  (void)width;
#endif
  return run_by_16<kEmpty, kPair>;
}

CheckedRun run_for(ScanWidth width, const LineStops& stops) {
  if (stops.empty_line) {
    return stops.pair != nullptr ? run_for<true, true>(width)
                                 : run_for<true, false>(width);
  }
  return stops.pair != nullptr ? run_for<false, true>(width)
                               : run_for<false, false>(width);
}
#endif

}  // namespace

std::size_t plain_lines(const std::uint8_t* p, const std::uint8_t* end,
                        std::size_t limit, const LineStops& stops,
                        ScanWidth width) {
  LineFollower lines(limit, stops.empty_line);
  const auto size = static_cast<std::size_t>(end - p);
#if defined(__SSE2__)
  const CheckedRun checked_run = run_for(width, stops);
  const bool checks_suffice = limit >= kLongestInBlock;
#else
  (void)width;
#endif
  std::size_t at = 0;
  while (at < size) {
#if defined(__SSE2__)
    if (checks_suffice && (at > 0 || stops.after_line_feed)) {
      const Checked checked = checked_run(p, at, size, stops, lines);
      at = checked.at;
      if (checked.ended || at >= size) {
        break;
      }
    }
#endif
    // One block turned into masks, with the byte before it. The last bytes are
    // followed by ordinary ones: a carriage return at the very end has no
    // line feed after it. Before the first byte, with none to read, stands
    // one that no pair begins with.
    std::array<std::uint8_t, 1 + kBlock> block{};
    block.fill('.');
    if (at > 0 || stops.after_line_feed) {
      block[0] = p[static_cast<std::ptrdiff_t>(at) - 1];
    } else {
      block[0] = stops.pair != nullptr ? stops.pair[0].want ^ 0x80U : 0;
    }
    std::memcpy(block.data() + 1, p + at, std::min(kBlock, size - at));
    if (!lines.take(masks_of(block.data() + 1, stops), at)) {
      break;
    }
    at += kBlock;
  }
  return lines.bytes();
}

}  // namespace common
