// Rewriting the lines of the copy onto the target: the case-blind find and
// replace in one pass over each line, the removal of empty lines, and the
// refusal of an empty find text before the target is touched.
#include "txtswap/line_rewriting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/errors.h"
#include "common/files.h"
#include "common/text_survey.h"
#include "txtswap/copy_guard.h"
#include "txtswap/program_values.h"

namespace txtswap {

using common::Text;

namespace {

// Each byte as upper_text sees it: a to z raised, every other byte kept.
constexpr std::array<std::uint8_t, 256> kUpper = [] {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = static_cast<std::uint8_t>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
  }
  return table;
}();

std::uint8_t upper_at(std::string_view bytes, std::size_t i) {
  return kUpper[static_cast<std::uint8_t>(bytes[i])];
}

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// A span that takes in all the lines waiting to be read.
constexpr std::size_t kAllWaiting = std::numeric_limits<std::size_t>::max();

// A byte of the find text as the line's bytes, raised to upper case, are
// compared with it: `(byte | fold) == want`. A capital letter is met by
// both of its cases, any other byte by itself; a small letter by none
// (no byte raised to upper case is one), which `never` tells.
struct FoldedByte {
  std::uint8_t fold = 0;
  std::uint8_t want = 0;
  bool never = false;

  static FoldedByte of(std::uint8_t b) {
    if (b >= 'a' && b <= 'z') {
      return {0, b, true};
    }
    if (b >= 'A' && b <= 'Z') {
      return {0x20, static_cast<std::uint8_t>(b | 0x20U), false};
    }
    return {0, b, false};
  }
  // Met by every byte: for a find text of one byte, as its second.
  static FoldedByte any() { return {0xFF, 0xFF, false}; }

  [[nodiscard]] bool met_by(std::uint8_t b) const {
    return static_cast<std::uint8_t>(b | fold) == want;
  }
};

// The positions, up to a last one, at which the line's bytes raised to
// upper case begin with the first two bytes of the find text. Sixteen
// positions are tried at once, both bytes in both cases, so a line without
// a match is gone through once; the few positions of a short line are
// tried one by one.
class Candidates {
 public:
  Candidates(std::string_view bytes, std::string_view find, std::size_t last)
      : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data())),
        last_(last),
        first_(FoldedByte::of(static_cast<std::uint8_t>(find[0]))),
        second_(find.size() > 1
                    ? FoldedByte::of(static_cast<std::uint8_t>(find[1]))
                    : FoldedByte::any()),
        none_(first_.never || second_.never) {}

  // The first candidate at or after from, kNone when there is none.
  [[nodiscard]] std::size_t next(std::size_t from) const {
    if (none_ || from > last_) {
      return kNone;
    }
    std::size_t p = from;
#if defined(__SSE2__)
    if (last_ >= 15) {
      for (; p + 15 <= last_; p += 16) {
        if (const unsigned m = hits(p); m != 0) {
          return p + static_cast<std::size_t>(std::countr_zero(m));
        }
      }
      if (p > last_) {
        return kNone;
      }
      // The last positions: the sixteen ending at the last, those before
      // p left out.
      const std::size_t q = last_ - 15;
      const unsigned m = hits(q) >> (p - q);
      return m == 0 ? kNone : p + static_cast<std::size_t>(std::countr_zero(m));
    }
#endif
    const bool one_byte = second_.fold == 0xFF;
    for (; p <= last_; ++p) {
      if (first_.met_by(bytes_[p]) &&
          (one_byte || second_.met_by(bytes_[p + 1]))) {
        return p;
      }
    }
    return kNone;
  }

 private:
#if defined(__SSE2__)
  // One bit for each of the sixteen positions from p that is a candidate.
  // The second bytes are read one further on: for a find text of two or
  // more bytes the last position leaves room for them, for one byte they
  // are not read.
  [[nodiscard]] unsigned hits(std::size_t p) const {
    const auto* at = reinterpret_cast<const __m128i*>(bytes_ + p);  // NOLINT
    const __m128i one =
        _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(at), splat(first_.fold)),
                       splat(first_.want));
    if (second_.fold == 0xFF) {
      return static_cast<unsigned>(_mm_movemask_epi8(one));
    }
    const auto* next =
        reinterpret_cast<const __m128i*>(bytes_ + p + 1);  // NOLINT
    const __m128i two =
        _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(next), splat(second_.fold)),
                       splat(second_.want));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(one, two)));
  }
  static __m128i splat(std::uint8_t b) {
    return _mm_set1_epi8(static_cast<char>(b));
  }
#endif

  const std::uint8_t* bytes_;
  std::size_t last_;
  FoldedByte first_;
  FoldedByte second_;
  bool none_;
};

// True when the bytes of the line from pos on, raised to upper case, hold
// the find text; the caller has checked the first byte and the room left.
bool rest_matches(std::string_view bytes, std::size_t pos,
                  std::string_view find) {
  for (std::size_t i = 1; i < find.size(); ++i) {
    if (upper_at(bytes, pos + i) != static_cast<std::uint8_t>(find[i])) {
      return false;
    }
  }
  return true;
}

// Appends bytes of the line copied unchanged. The rewrite grows its output
// one byte at a time, and as it grows the store fills before the length
// limit is reached: a stretch that would take the output past 32767 bytes
// is appended byte by byte, so that the error is the one that growth meets
// first (14, the store full) rather than the length limit of one long join.
void append_unmatched(Text& output, std::string_view piece) {
  if (output.size() + piece.size() <= common::kMaxText) {
    output.append(piece);
    return;
  }
  for (const char c : piece) {
    output.append_byte(static_cast<std::uint8_t>(c));
  }
}

}  // namespace

namespace {

// The first place at or after from where the line, raised to upper case,
// holds the find text (not empty); kNone when there is none.
std::size_t next_match(std::string_view bytes, std::string_view pattern,
                       const Candidates& candidates, std::size_t from) {
  for (std::size_t pos = candidates.next(from); pos != kNone;
       pos = candidates.next(pos + 1)) {
    if (rest_matches(bytes, pos, pattern)) {
      return pos;
    }
  }
  return kNone;
}

// The rewrite of a line whose first match (or kNone) has been found: each
// match is found once, and the bytes between them are copied.
void rewrite_from(std::string_view bytes, std::string_view pattern,
                  std::string_view swap, const Candidates& candidates,
                  std::size_t pos, Text& output) {
  std::size_t copied = 0;  // the bytes before this are in the output
  while (pos != kNone) {
    append_unmatched(output, bytes.substr(copied, pos - copied));
    output.append(swap);
    copied = pos + pattern.size();
    pos = next_match(bytes, pattern, candidates, copied);
  }
  append_unmatched(output, bytes.substr(copied));
}

// The line's last place where the find text fits; the find text is not
// empty and not longer than the line.
std::size_t last_place(std::string_view bytes, std::string_view pattern) {
  return bytes.size() - pattern.size();
}

}  // namespace

void rewrite_line(const Text& line, const Text& find, const Text& replacement,
                  Text& output) {
  const std::string_view bytes = line.view();
  const std::string_view pattern = find.view();
  const std::string_view swap = replacement.view();
  if (pattern.empty()) {
    // Every position matches an empty window and the position never moves.
    // An empty replacement would never fill the store; the line is kept.
    if (bytes.empty() || swap.empty()) {
      output.append(bytes);
      return;
    }
    for (;;) {
      output.append(swap);  // ends with error 14 when the store is full
    }
  }
  if (pattern.size() > bytes.size()) {
    output.append(bytes);
    return;
  }
  const Candidates candidates(bytes, pattern, last_place(bytes, pattern));
  rewrite_from(bytes, pattern, swap, candidates,
               next_match(bytes, pattern, candidates, 0), output);
}

namespace {

// What happens to each line the copy yields.
enum class Output : std::uint8_t { kWritten, kDiscarded };

// The first two bytes of the find text (not empty) as lines passed on
// whole stop before them; `never` when no line can hold the text.
struct FirstPair {
  std::array<common::FoldedMatch, 2> bytes{};
  bool never = false;
};

FirstPair first_pair(std::string_view pattern) {
  const FoldedByte first =
      FoldedByte::of(static_cast<std::uint8_t>(pattern[0]));
  const FoldedByte second =
      pattern.size() > 1 ? FoldedByte::of(static_cast<std::uint8_t>(pattern[1]))
                         : FoldedByte::any();
  return {{{{first.fold, first.want}, {second.fold, second.want}}},
          first.never || second.never};
}

// Reads every line of the copy and rewrites it; the rewritten line goes to
// the target or is thrown away. One line and one output text serve every
// line. Both are emptied once the line is done, so the store holds what it
// would for texts made afresh for each line, and their room is used again:
// a line that cannot be rewritten fails the same way whether it is written
// or not.
void rewrite_each_line(const Text& find, const Text& replacement,
                       Output output_to) {
  Text line;
  Text output;
  const std::string_view pattern = find.view();
  // Lines are passed on whole up to one where the find text could begin
  // (an empty one begins everywhere).
  const FirstPair pair = pattern.empty() ? FirstPair{} : first_pair(pattern);
  const bool pass_whole = output_to == Output::kWritten && !pattern.empty();
  while (!common::at_end(kCopyChannel)) {
    // After lines passed on whole, the next one is read as it is: it holds
    // the place found, or it is not an ordinary line.
    if (pass_whole &&
        common::pass_plain_lines(kCopyChannel, kTargetChannel, kAllWaiting,
                                 false,
                                 pair.never ? nullptr : pair.bytes.data()) &&
        common::at_end(kCopyChannel)) {
      break;
    }
    common::read_line(kCopyChannel, line);
    const std::string_view bytes = line.view();
    if (!pattern.empty() && pattern.size() <= bytes.size()) {
      const Candidates candidates(bytes, pattern, last_place(bytes, pattern));
      const std::size_t first = next_match(bytes, pattern, candidates, 0);
      if (first == kNone && common::text_store_used() + bytes.size() <=
                                common::kTextStoreCapacity) {
        // The rewritten line would be the line as it is, and making it
        // could not fail: the line itself is written.
        if (output_to == Output::kWritten) {
          common::write_line(kTargetChannel, line);
        }
        line.clear();
        continue;
      }
      rewrite_from(bytes, pattern, replacement.view(), candidates, first,
                   output);
    } else {
      rewrite_line(line, find, replacement, output);
    }
    if (output_to == Output::kWritten) {
      common::write_line(kTargetChannel, output);
    }
    output.clear();
    line.clear();
  }
}

// Reads every line of the copy and passes on those that are not empty.
void keep_lines_not_empty(Output output_to) {
  Text line;  // emptied after each line, its room used again
  while (!common::at_end(kCopyChannel)) {
    if (output_to == Output::kWritten &&
        common::pass_plain_lines(kCopyChannel, kTargetChannel, kAllWaiting,
                                 true)) {
      continue;
    }
    common::read_line(kCopyChannel, line);
    if (output_to == Output::kWritten && common::text_length(line) > 0) {
      common::write_line(kTargetChannel, line);
    }
    line.clear();
  }
}

// Room kept for the pieces a line is read in and for the other texts of a
// run, when the check below settles a line without rewriting it.
constexpr std::size_t kRoomToSpare = 1024;

// True when a line of the given length certainly reads and rewrites within
// the text limits: the line and its rewritten form, each at most the
// length of the line with every possible match grown by the replacement,
// fit the text store twice over beside the texts live now (a text that
// grows is held side by side with its new form for a moment).
bool certainly_fits(std::size_t longest, const Text* find,
                    const Text* replacement) {
  std::size_t rewritten = 0;
  if (find != nullptr) {
    const std::size_t f = find->size();
    const std::size_t r = replacement->size();
    if (f == 0) {
      return longest == 0;  // every place of a line matches without end
    }
    rewritten = r > f ? longest + longest / f * (r - f) : longest;
  }
  return longest <= common::kMaxText && rewritten <= common::kMaxText &&
         common::text_store_used() + 2 * longest + 2 * rewritten +
                 kRoomToSpare <=
             common::kTextStoreCapacity;
}

// The longest line that certainly reads and rewrites within the text
// limits; nothing when not even an empty line certainly does.
std::optional<std::size_t> longest_certain(const Text* find,
                                           const Text* replacement) {
  if (!certainly_fits(0, find, replacement)) {
    return std::nullopt;
  }
  std::size_t fits = 0;                      // certainly fits
  std::size_t fails = common::kMaxText + 1;  // does not
  while (fails - fits > 1) {
    const std::size_t mid = fits + (fails - fits) / 2;
    (certainly_fits(mid, find, replacement) ? fits : fails) = mid;
  }
  return fits;
}

// The check of the copy (open for input on channel 1) before the target is
// opened: a copy that is not text is refused with 62, and a copy with a
// line that cannot be read or rewritten raises that line's error (14)
// here, so that the target keeps every byte it held. Lines that their
// length settles are not read twice; otherwise the whole pass runs once
// without writing and the copy is opened again from its start.
void check_copy(const Text* find, const Text* replacement) {
  const std::optional<std::size_t> certain = longest_certain(find, replacement);
  const common::TextSurvey survey =
      common::survey_text(kCopyChannel, certain.value_or(0));
  if (survey.foreign_bytes) {
    common::raise_error(62);
  }
  if (certain && !survey.longer_line) {
    return;
  }
  if (find != nullptr) {
    rewrite_each_line(*find, *replacement, Output::kDiscarded);
  } else {
    keep_lines_not_empty(Output::kDiscarded);
  }
  common::close_channel(kCopyChannel);
  common::open_input(kCopyName, kCopyChannel);
}

}  // namespace

void replace_lines(const Text& find, const Text& replacement) {
  rewrite_each_line(find, replacement, Output::kWritten);
}

void remove_blank_lines(const Text& file_name) {
  common::open_input(kCopyName, kCopyChannel);
  check_copy(nullptr, nullptr);
  open_target(file_name);
  keep_lines_not_empty(Output::kWritten);
  close_target();
}

void check_copy_for_replacing(const Text& find, const Text& replacement) {
  check_copy(&find, &replacement);
}

}  // namespace txtswap
