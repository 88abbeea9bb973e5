// Tests of reading the date format: the six fields of the layout for the
// documented formats, the defaults for tails that name no part, and the
// scanners leaving an unset width alone.
#include "daydir/date_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/test_support.h"

namespace daydir {
namespace {

struct LayoutCase {
  std::string tail;
  DateLayout layout;  // day, month and year: order, width
};

// GoogleTest finds this by the argument's namespace and shows the tail as typed, not a dump of the
// object's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << '"' << c.tail << '"';
}

// Compares field by field; a field added to the layout must be added here and in `fields`, or a
// difference in it goes unnoticed.
bool same(const DateLayout& a, const DateLayout& b) {
  return a.day_order == b.day_order && a.day_width == b.day_width &&
         a.month_order == b.month_order && a.month_width == b.month_width &&
         a.year_order == b.year_order && a.year_width == b.year_width;
}

std::string fields(const DateLayout& l) {
  return std::to_string(l.day_order) + "," + std::to_string(l.day_width) + " " +
         std::to_string(l.month_order) + "," + std::to_string(l.month_width) +
         " " + std::to_string(l.year_order) + "," +
         std::to_string(l.year_width);
}

// The runtime fixture already brings in the GoogleTest base class, so only the parameter interface
// is added; `TestWithParam` would bring that base in twice.
class ReadLayout : public common::RuntimeTest,
                   public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ReadLayout, FillsOrderAndWidthOfEachPart) {
  host_.set_tail(GetParam().tail);
  // The scanners leave the width of an absent part alone, so the zero widths expected below rely
  // on a new layout starting with zeros.
  DateLayout layout;
  read_layout(layout);
  EXPECT_TRUE(same(layout, GetParam().layout))
      << "got " << fields(layout) << ", want " << fields(GetParam().layout);
}

// Day third, month second, year first with four digits: the same fields that "YYYYMMDD" gives.
constexpr DateLayout kDefault{3, 2, 2, 2, 1, 4};

// An order comes from the neighbours of a part, not from counting parts. In "YY MM DD" each part
// has a blank in front, so all three get 1; in "DD-MM-YY" the month touches hyphens on both sides
// and gets 2. In "YYMM /DAY" the "D" stands between a slash and an "A", hence order 2 and width 1.
// A single "Y" is no year, so that tail names nothing.
INSTANTIATE_TEST_SUITE_P(
    Formats, ReadLayout,
    ::testing::Values(LayoutCase{"", kDefault}, LayoutCase{"    ", kDefault},
                      LayoutCase{"DDMONYY", {1, 2, 2, 3, 3, 2}},
                      LayoutCase{"ddmonyy /c", {1, 2, 2, 3, 3, 2}},
                      LayoutCase{"YYYYMMDD", {3, 2, 2, 2, 1, 4}},
                      LayoutCase{"MMDDYYYY", {2, 2, 1, 2, 3, 4}},
                      LayoutCase{"YYMMDD", {3, 2, 2, 2, 1, 2}},
                      LayoutCase{"MDYY", {2, 1, 1, 1, 3, 2}},
                      LayoutCase{"DMYY", {1, 1, 2, 1, 3, 2}},
                      LayoutCase{"YYMM", {0, 0, 3, 2, 1, 2}},
                      LayoutCase{"MMYY", {0, 0, 1, 2, 3, 2}},
                      LayoutCase{"YYYYMON", {0, 0, 3, 3, 1, 4}},
                      LayoutCase{"DDMONYYYY", {1, 2, 2, 3, 3, 4}},
                      LayoutCase{"DD", {1, 2, 0, 0, 0, 0}},
                      LayoutCase{"D", {1, 1, 0, 0, 0, 0}},
                      LayoutCase{"YY MM DD", {1, 2, 1, 2, 1, 2}},
                      LayoutCase{"DD-MM-YY", {1, 2, 2, 2, 3, 2}},
                      LayoutCase{"  yymmdd  ", {3, 2, 2, 2, 1, 2}},
                      // Nothing found: the defaults.
                      LayoutCase{"Y", kDefault}, LayoutCase{"/C", kDefault},
                      LayoutCase{"/R /F", kDefault},
                      // Only the first occurrence counts.
                      LayoutCase{"YYY", {0, 0, 0, 0, 1, 2}},
                      LayoutCase{"YYYYY", {0, 0, 0, 0, 1, 4}},
                      LayoutCase{"DDD", {1, 2, 0, 0, 0, 0}},
                      LayoutCase{"MMMON", {0, 0, 1, 3, 0, 0}},
                      // A later "MON" makes the first "M" a name; a "D" in a
                      // later word is the day.
                      LayoutCase{"MDYY MON", {2, 1, 1, 3, 3, 2}},
                      LayoutCase{"YYMM /DAY", {2, 1, 3, 2, 1, 2}}));

class Scanners : public common::RuntimeTest {};

TEST_F(Scanners, KeepAWidthThatIsNotWritten) {
  // No scanner writes 7 as an order or 9 as a width, so a value left alone can be told from one
  // written.
  std::int16_t order = 7;
  std::int16_t width = 9;
  // The blanks are given by hand because the scanners read the neighbours of a part and leave the
  // padding to `read_layout`.
  scan_day("  MMYY  ", order, width);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(width, 9);
  scan_month("  DDYY  ", order, width);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(width, 9);
  // One "Y" does not match the "YY" searched for, so the year counts as absent.
  scan_year("  DDMY  ", order, width);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(width, 9);
}

}  // namespace
}  // namespace daydir
