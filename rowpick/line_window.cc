// Reading the file into the five-slot window and printing the window or the
// too-short message. Row numbers are worked out in 64 bits, so a requested
// line at either end of the 32-bit range needs no overflow test.
#include "rowpick/line_window.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

#include "common/console.h"
#include "common/files.h"

namespace rowpick {

namespace {

constexpr int kHighlight = 15;
constexpr int kNormal = 7;
constexpr int kMiddleSlot = 3;

std::int64_t requested() { return values().requested_line; }

}  // namespace

void move_window_up(Window& window, common::Text newest) {
  for (std::size_t k = 0; k + 1 < window.size(); ++k) {
    window[k] = std::move(window[k + 1]);
  }
  window.back() = std::move(newest);
}

void read_window() {
  ProgramValues& v = values();
  const std::int64_t last = requested() + 1;
  // While reading, the slots are used as a ring: `oldest` is the slot the
  // next line takes. Each line is gathered in a spare text while the window
  // still holds all five lines, then exchanged with the oldest slot, whose
  // bytes go back to the store at once. At the end the ring is turned so
  // that slot 1 is the oldest again.
  common::Text next;
  std::size_t oldest = 0;
  v.lines_read = 0;
  while (!common::at_end(kFileChannel) && v.lines_read <= last) {
    // Lines that the window would drop again are only counted, as long as
    // they lie plainly in the buffer; the last five of them are read.
    const std::int64_t passed = common::skip_lines(
        kFileChannel, last + 1 - v.lines_read, v.window.size());
    if (passed > 0) {
      v.lines_read += passed;
      continue;
    }
    common::read_line(kFileChannel, next);
    swap(v.window[oldest], next);
    next.clear();
    oldest = oldest + 1 == v.window.size() ? 0 : oldest + 1;
    ++v.lines_read;
  }
  std::rotate(v.window.begin(),
              v.window.begin() + static_cast<std::ptrdiff_t>(oldest),
              v.window.end());
}

bool file_too_short() {
  return common::at_end(kFileChannel) && values().lines_read < requested();
}

void print_too_short() {
  common::print_text(common::Text("Invalid - File only contains"));
  print_row_number(values().lines_read);
  common::print_text(common::Text("lines."), common::Follow::kLineEnd);
}

void print_window() {
  ProgramValues& v = values();
  // Slot k is to hold line requested + k - 3: pad after a file that ended
  // before line requested + 2. Not too short, so at most two places.
  for (std::int64_t missing = requested() + 2 - v.lines_read; missing > 0;
       --missing) {
    move_window_up(v.window, common::Text());
  }
  for (int k = 1; k <= 5; ++k) {
    common::set_colour(k == kMiddleSlot ? kHighlight : kNormal);
    print_row_number(requested() + k - kMiddleSlot);
    common::print_text(v.window[static_cast<std::size_t>(k - 1)],
                       common::Follow::kLineEnd);
  }
}

void print_row_number(std::int64_t n) {
  if (n >= std::numeric_limits<std::int32_t>::min() &&
      n <= std::numeric_limits<std::int32_t>::max()) {
    common::print_number(static_cast<std::int32_t>(n));
    return;
  }
  std::string form = n < 0 ? "" : " ";
  form += std::to_string(n);  // "-" included when negative
  form += ' ';
  common::print_text(common::Text(form));
}

}  // namespace rowpick
