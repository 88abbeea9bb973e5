// Rewriting the lines of the copy onto the target: the case-blind find and
// replace in one pass over each line, the removal of empty lines, and the
// refusal of an empty find text before the target is touched.
#include "txtswap/line_rewriting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/errors.h"
#include "common/files.h"
#include "common/text_survey.h"
#include "txtswap/state.h"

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

// The positions, up to a last one, at which the line's byte raised to upper
// case equals the first byte of the find text. A letter can stand there in
// either case; each case is searched for with memchr and its next place
// kept until the scan passes it, so the line is gone through once.
class Candidates {
 public:
  Candidates(std::string_view bytes, std::uint8_t first, std::size_t last)
      : bytes_(bytes), last_(last), upper_(static_cast<char>(first)) {
    if (first >= 'a' && first <= 'z') {
      return;  // no byte raised to upper case is a lower-case letter
    }
    next_upper_ = search(upper_, 0);
    if (first >= 'A' && first <= 'Z') {
      lower_ = static_cast<char>(first + 0x20);
      next_lower_ = search(lower_, 0);
    }
  }

  // The first candidate at or after from, kNone when there is none.
  std::size_t next(std::size_t from) {
    if (next_upper_ < from) {
      next_upper_ = search(upper_, from);
    }
    if (next_lower_ < from) {
      next_lower_ = search(lower_, from);
    }
    return std::min(next_upper_, next_lower_);
  }

 private:
  [[nodiscard]] std::size_t search(char c, std::size_t from) const {
    if (from > last_) {
      return kNone;
    }
    const void* hit = std::memchr(bytes_.data() + from, c, last_ - from + 1);
    return hit == nullptr ? kNone
                          : static_cast<std::size_t>(
                                static_cast<const char*>(hit) - bytes_.data());
  }

  std::string_view bytes_;
  std::size_t last_;
  char upper_;
  char lower_ = 0;
  // The next place of each case at or after the last from; kNone once
  // there is none left (never below a from, so never searched again).
  std::size_t next_upper_ = kNone;
  std::size_t next_lower_ = kNone;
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
  const std::size_t last = bytes.size() - pattern.size();
  Candidates candidates(bytes, static_cast<std::uint8_t>(pattern[0]), last);
  std::size_t copied = 0;  // the bytes before this are in the output
  std::size_t pos = candidates.next(0);
  while (pos != kNone) {
    if (rest_matches(bytes, pos, pattern)) {
      append_unmatched(output, bytes.substr(copied, pos - copied));
      output.append(swap);
      copied = pos + pattern.size();
      pos = candidates.next(copied);
    } else {
      pos = candidates.next(pos + 1);
    }
  }
  append_unmatched(output, bytes.substr(copied));
}

namespace {

// What happens to each line the copy yields.
enum class Output : std::uint8_t { kWritten, kDiscarded };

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
  while (!common::at_end(kCopyChannel)) {
    common::read_line(kCopyChannel, line);
    rewrite_line(line, find, replacement, output);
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

// The check of the copy (open for input on channel 1) before the target is
// opened: a copy that is not text is refused with 62, and a copy with a
// line that cannot be read or rewritten raises that line's error (14)
// here, so that the target keeps every byte it held. Lines that the length
// of the longest settles are not read twice; otherwise the whole pass runs
// once without writing and the copy is opened again from its start.
void check_copy(const Text* find, const Text* replacement) {
  const common::TextSurvey survey = common::survey_text(kCopyChannel);
  if (survey.foreign_bytes) {
    common::raise_error(62);
  }
  if (certainly_fits(survey.longest_line, find, replacement)) {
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
  common::open_output(file_name, kTargetChannel);
  keep_lines_not_empty(Output::kWritten);
  common::close_all();
}

void check_copy_for_replacing(const Text& find, const Text& replacement) {
  check_copy(&find, &replacement);
}

}  // namespace txtswap
