// Reading the date format from the command tail: where day, month and year
// stand in the directory name and how wide each is written, judged from the
// first occurrence of each part's letters and its neighbours.
#ifndef DAYDIR_DATE_LAYOUT_H_
#define DAYDIR_DATE_LAYOUT_H_

#include <cstdint>

#include "common/text.h"
#include "daydir/program_values.h"

namespace daydir {

// Fills the layout from the command tail; the default layout when the tail
// is empty or names no part.
void read_layout(DateLayout& layout);

// Each scanner always writes its order (0 when its letters are not in the
// format text) and writes its width only when they are.
void scan_day(const common::Text& format_text, std::int16_t& day_order,
              std::int16_t& day_width);
void scan_month(const common::Text& format_text, std::int16_t& month_order,
                std::int16_t& month_width);
void scan_year(const common::Text& format_text, std::int16_t& year_order,
               std::int16_t& year_width);

// Year, month and day, four, two and two digits: "YYYYMMDD".
void default_layout(DateLayout& layout);

}  // namespace daydir

#endif  // DAYDIR_DATE_LAYOUT_H_
