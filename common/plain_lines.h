// A fast measure of the ordinary lines at the start of a stretch of text:
// whole lines ended by a carriage return and a line feed, holding no other
// byte that shapes a line. Reading such lines and writing them back gives
// their bytes as they stand, so they can be passed on or looked over in
// one piece. The bytes are looked at 64 at a time.
#ifndef COMMON_PLAIN_LINES_H_
#define COMMON_PLAIN_LINES_H_

#include <cstddef>
#include <cstdint>

namespace common {

// A byte as a search compares it: byte b meets it when `(b | fold) ==
// want` (a fold of 0x20 lets a letter meet in either case).
struct FoldedMatch {
  std::uint8_t fold = 0;
  std::uint8_t want = 0;
};

// What else ends the lines before it, beside a line too long or a byte out
// of place.
struct LineStops {
  bool empty_line = false;  // an empty line
  // Two bytes in a row meeting these: the line they begin in.
  const FoldedMatch* pair = nullptr;  // [2], or none
  // The byte before the stretch may be read, and it is a line feed.
  bool after_line_feed = false;
};

// How many bytes are looked at in one step: as many as the processor's
// widest vector registers hold, or a width named (tests compare them; a
// width the processor lacks falls back to 16 bytes).
enum class ScanWidth : std::uint8_t { kWidest, k16Bytes, k32Bytes };

// The bytes of the lines from p that lie wholly before end, their ends
// included, while each ends in CR LF, holds no NUL, line feed, carriage
// return or Ctrl-Z of its own, has at most `limit` bytes and meets none of
// the stops. 0 when the first line is not such a line. p must be at the
// start of a line.
std::size_t plain_lines(const std::uint8_t* p, const std::uint8_t* end,
                        std::size_t limit, const LineStops& stops,
                        ScanWidth width = ScanWidth::kWidest);

}  // namespace common

#endif  // COMMON_PLAIN_LINES_H_
