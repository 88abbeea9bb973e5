// The measure of ordinary lines. Blocks of 64 bytes are checked in the
// vector registers: a line feed must stand after every carriage return and
// nowhere else, and no NUL, Ctrl-Z or stop may stand at all. Of a block
// that passes, only the first and last line feed are looked at, since a
// line wholly inside a block is short; in one that fails, the lines end
// before the first byte out of place. A first block with no byte before it
// to read, the last bytes, and every block when the limit is shorter than
// a block's lines, are turned into bit masks and taken line by line.
// The vector routines are in plain_lines_sse2.h (16 bytes at a time) and
// plain_lines_avx2.h (32); without them every block is taken byte by byte.
#include "common/plain_lines.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/cpu_features.h"
#include "common/line_scan.h"
#include "common/plain_line_blocks.h"
#include "common/plain_lines_avx2.h"
#include "common/plain_lines_sse2.h"

namespace common {

namespace {

using detail::BlockMasks;
using detail::Checked;
using detail::CheckedRun;
using detail::kBlock;
using detail::kLongestInBlock;
using detail::LineFollower;

#if !defined(__SSE2__)
// Whether byte b meets m.
bool meets(std::uint8_t b, const FoldedMatch& m) {
  return static_cast<std::uint8_t>(b | m.fold) == m.want;
}
#endif

// The masks of the 64 bytes from q; q[-1] is the byte before them.
BlockMasks masks_of(const std::uint8_t* q, const LineStops& stops) {
#if defined(__SSE2__)
  return detail::masks_by_16(q, stops);
#else
  BlockMasks m;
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
  return m;
#endif
}

#if defined(__SSE2__)
template <bool kEmpty, bool kPair>
CheckedRun run_for(ScanWidth width) {
#if defined(COMMON_SCAN_32_BYTES)
  if (width != ScanWidth::k16Bytes && can_scan_32_bytes()) {
    return detail::run_by_32<kEmpty, kPair>;
  }
#else
  (void)width;
#endif
  return detail::run_by_16<kEmpty, kPair>;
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
    // One block turned into masks, with the byte before it. The last bytes
    // are followed by ordinary ones: a carriage return at the very end has
    // no line feed after it. Before the first byte, with none to read,
    // stands one that no pair begins with.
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
