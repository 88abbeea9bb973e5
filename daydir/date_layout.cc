// The format text is the trimmed, upper-case tail between two blanks on each
// side, so that every letter found has a neighbour on both sides and a part
// at either end of the typed format touches a blank.
#include "daydir/date_layout.h"

namespace daydir {

using common::find_text;
using common::mid_text;
using common::Text;
using common::text_equal;

namespace {

// The one character at position p.
Text char_at(const Text& format_text, int p) {
  return mid_text(format_text, p, 1);
}

// First when a blank stands in front of the part, else third when a blank
// stands right behind it, else second.
std::int16_t part_order(const Text& format_text, int p, int w) {
  if (text_equal(char_at(format_text, p - 1), " ")) {
    return 1;
  }
  if (text_equal(char_at(format_text, p + w), " ")) {
    return 3;
  }
  return 2;
}

}  // namespace

void read_layout(DateLayout& layout) {
  const Text format_text = Text("  ") +
                           common::upper_text(common::trim_leading(
                               common::trim_trailing(common::command_tail()))) +
                           "  ";
  if (common::text_length(format_text) <= 4) {
    default_layout(layout);
    return;
  }
  scan_day(format_text, layout.day_order, layout.day_width);
  scan_month(format_text, layout.month_order, layout.month_width);
  scan_year(format_text, layout.year_order, layout.year_width);
  if (layout.month_order + layout.day_order + layout.year_order == 0) {
    default_layout(layout);
  }
}

void scan_day(const Text& format_text, std::int16_t& day_order,
              std::int16_t& day_width) {
  const int p = find_text(format_text, "D");
  if (p == 0) {
    day_order = 0;
    return;
  }
  const int w = text_equal(char_at(format_text, p + 1), "D") ? 2 : 1;
  day_width = static_cast<std::int16_t>(w);
  day_order = part_order(format_text, p, w);
}

void scan_month(const Text& format_text, std::int16_t& month_order,
                std::int16_t& month_width) {
  const int p = find_text(format_text, "M");
  if (p == 0) {
    month_order = 0;
    return;
  }
  int w = 1;
  // "MON" anywhere makes the month a name, wherever the first "M" stands.
  if (find_text(format_text, "MON") != 0) {
    w = 3;
  } else if (text_equal(char_at(format_text, p + 1), "M")) {
    w = 2;
  }
  month_width = static_cast<std::int16_t>(w);
  month_order = part_order(format_text, p, w);
}

void scan_year(const Text& format_text, std::int16_t& year_order,
               std::int16_t& year_width) {
  const int p = find_text(format_text, "YY");
  if (p == 0) {
    year_order = 0;
    return;
  }
  const int w = text_equal(mid_text(format_text, p, 4), "YYYY") ? 4 : 2;
  year_width = static_cast<std::int16_t>(w);
  year_order = part_order(format_text, p, w);
}

void default_layout(DateLayout& layout) {
  layout.year_order = 1;
  layout.year_width = 4;
  layout.month_order = 2;
  layout.month_width = 2;
  layout.day_order = 3;
  layout.day_width = 2;
}

}  // namespace daydir
