// Tests of reading numbers from texts (both forms, suffixes, the limits of a
// double, the 18-digit rule, the 255-byte window) and of rounding to integers.
#include <cfloat>
#include <cmath>
#include <string>

#include "common/test_support.h"
#include "common/text.h"

namespace common {
namespace {

using NumberTest = RuntimeTest;

// The text is a std::string rather than a literal so that rows can be built by concatenation, as
// the long runs of zeros and blanks are.
struct ParseCase {
  std::string text;
  double value;  // when no error is raised
  int error;     // 0: none
};

TEST_F(NumberTest, ParseNumberTable) {
  // With one more digit these fill the window exactly: zeros254 + "1" is 255 bytes and reads as 1,
  // while in zeros254 + "01" the 1 is byte 256 and the result is 0.
  const std::string zeros254(254, '0');
  // Blanks inside a decimal number are skipped, so "- 1\r2 . 5 e 1" reads as -12.5e1, or -125. In
  // radix form a result that fits 16 bits is taken as signed unless & follows: &HFFFF gives -1,
  // &HFFFF& gives 65535 and &H10000 gives 65536.
  const ParseCase cases[] = {
      // Decimal form.
      {"", 0, 0},
      {"ABC", 0, 0},
      {"E5", 0, 0},
      {"-E5", 0, 0},
      {".", 0, 0},
      {"  12", 12, 0},
      {"\t\n12", 12, 0},
      {"1 2 3", 123, 0},
      {"- 1\r2 . 5 e 1", -125, 0},
      {"12abc", 12, 0},
      {"1.5E2", 150, 0},
      {"1d2", 100, 0},
      {"1D+3", 1000, 0},
      {"25e-2", 0.25, 0},
      {"1E", 1, 0},
      {"1E-", 1, 0},
      {"-.5", -0.5, 0},
      {"+7", 7, 0},
      {"1.2.3", 1.2, 0},
      {"1-2", 1, 0},
      {"-0", 0, 0},
      {"0E400", 0, 0},
      {"1E-400", 0, 0},
      {"-1E-400", 0, 0},
      {"1E99999", 0, 6},
      {"1E400", 0, 6},
      {"5E-324", 5e-324, 0},
      // The largest double is below the limit; one more unit in the 18th
      // digit reaches it. Digits after the 18th are dropped.
      {"1.7976931348623157E308", DBL_MAX, 0},
      {"179769313486231570999E288", DBL_MAX, 0},
      {"1.79769313486231571E308", 0, 6},
      {"-1.79769313486231571E308", 0, 6},
      {"3024245929359144704", 3024245929359144700.0, 0},
      {"0000000000000000000001", 1, 0},
      {"0.000000000000000000001234", 1.234e-21, 0},
      // Type suffixes.
      {"5%", 5, 0},
      {"12 %", 12, 0},
      {"-32768%", -32768, 0},
      {"2147483647&", 2147483647, 0},
      {"-2147483648&", -2147483648.0, 0},
      {"1.5!", 1.5, 0},
      {"1E2#", 100, 0},
      {"%", 0, 13},
      {"-%", 0, 13},
      {"1.5%", 0, 13},
      {"1.%", 0, 13},
      {"1E2%", 0, 13},
      {"40000%", 0, 13},
      {"32768%", 0, 13},
      {"1.0&", 0, 13},
      {"2147483648&", 0, 13},
      // Radix form.
      {"&H", 0, 0},
      {"&", 0, 0},
      {"&H10", 16, 0},
      {"&h1f", 31, 0},
      {"&HFFFF", -1, 0},
      {"&H8000", -32768, 0},
      {"&H10000", 65536, 0},
      {"&O177777", -1, 0},
      {"&o17", 15, 0},
      {"&17", 15, 0},
      {"&18", 1, 0},
      {"&HFFFF&", 65535, 0},
      {"&HFFFFFFFF", -1, 0},
      {"&H7FFFFFFF", 2147483647, 0},
      {"&H-1", -1, 0},
      {"&-10", -8, 0},
      {"&H-10000", -65536, 0},
      {"&H 10", 0, 0},
      {" &H10", 16, 0},
      {"&H1FFFFFFFF", -1, 0},  // digits beyond 32 bits wrap
      {"&HFFFF%", -1, 0},
      {"&H10000%", 0, 13},
      {"&%", 0, 13},
      {"&H&", 0, 13},
      // The 255-byte window: counted after leading blanks and the prefix.
      {std::string(300, ' ') + "7", 7, 0},
      {zeros254 + "1", 1, 0},
      {zeros254 + "01", 0, 0},
      {"5" + std::string(254, ' ') + "%", 5, 0},
      {"&H" + zeros254 + "1", 1, 0},
      {"&H" + zeros254 + "01", 0, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // NaN equals nothing, itself included, so a row that expects a value cannot pass unless the
    // lambda assigned one.
    double value = NAN;
    EXPECT_EQ(error_of([&] { value = parse_number(Text(c.text)); }), c.error);
    if (c.error == 0) {
      // The comparison is exact, with no tolerance, so the rows at DBL_MAX must match to the last
      // bit.
      EXPECT_EQ(value, c.value);
      // -0.0 == 0.0 holds, so the check above would let a negative zero through; "-0" and
      // "-1E-400" must both give a positive one.
      EXPECT_FALSE(std::signbit(value) && value == 0) << "a signed zero";
    }
  }
}

// Shared by both rounding tests; unlike in ParseCase, the value is compared in failing rows too.
struct RoundCase {
  double x;
  std::int32_t value;
  int error;
};

TEST_F(NumberTest, RoundInt16TiesToEven) {
  // The range is checked after rounding: 32767.5 ties to the even 32768 and overflows, while
  // -32768.5 ties to -32768 and still fits.
  const RoundCase cases[] = {
      {2.5, 2, 0},         {3.5, 4, 0},     {-2.5, -2, 0},
      {0.5, 0, 0},         {-0.4, 0, 0},    {1.6, 2, 0},
      {32767.4, 32767, 0}, {32767.5, 0, 6}, {-32768.5, -32768, 0},
      {-32768.6, 0, 6},    {NAN, 0, 6},     {INFINITY, 0, 6},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.x);
    // Rows with error 6 expect this 0 to be left untouched.
    std::int32_t value = 0;
    EXPECT_EQ(error_of([&] { value = round_int16(c.x); }), c.error);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(NumberTest, RoundInt32TiesToEven) {
  // 2147483646.5 ties down to its even neighbour, but 2147483647.5 ties up to 2147483648, one past
  // the range. The lowest value is written as a subtraction because 2147483648 alone does not fit
  // a 32-bit int.
  const RoundCase cases[] = {
      {2147483646.5, 2147483646, 0},
      {2147483647.4, 2147483647, 0},
      {2147483647.5, 0, 6},
      {-2147483648.5, -2147483647 - 1, 0},
      {-2147483649.0, 0, 6},
      {1e10, 0, 6},
      {-7.5, -8, 0},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.x);
    std::int32_t value = 0;
    EXPECT_EQ(error_of([&] { value = round_int32(c.x); }), c.error);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
}  // namespace common
