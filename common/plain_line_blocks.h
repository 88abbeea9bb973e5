// The lines of a stretch of text followed block by block, 64 bytes at a
// time, from bit masks of each block's line bytes: the part of the measure
// of plain lines that every width of looking at the bytes shares. Only the
// measure (plain_lines.cc and the vector routines it includes) uses it.
#ifndef COMMON_PLAIN_LINE_BLOCKS_H_
#define COMMON_PLAIN_LINE_BLOCKS_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/plain_lines.h"

namespace common::detail {

inline constexpr std::size_t kBlock = 64;
// The longest a line can be that begins and ends inside one block.
inline constexpr std::size_t kLongestInBlock = kBlock - 3;

struct BlockMasks {
  std::uint64_t cr = 0;    // carriage returns
  std::uint64_t lf = 0;    // line feeds
  std::uint64_t stop = 0;  // NUL, Ctrl-Z, and the second byte of a pair
};

// The bits below the lowest one set in x (x not 0).
inline std::uint64_t below_first(std::uint64_t x) { return (x & (~x + 1)) - 1; }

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

}  // namespace common::detail

#endif  // COMMON_PLAIN_LINE_BLOCKS_H_
