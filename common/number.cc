// Reading numbers from texts (`parse_number`: the decimal and the radix
// form, type suffixes) and rounding reals to integers, ties to even.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/text.h"

namespace common {

namespace {

// No more than this many bytes of a number are looked at; the rest of the
// text counts as its end.
constexpr std::size_t kNumberWindow = 255;
// Significant digits that contribute to a decimal value.
constexpr std::size_t kSignificantDigits = 18;
// The largest exponent value; larger ones count as this.
constexpr std::int32_t kExponentCap = 32767;

bool is_digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Bytes that the decimal form skips wherever they stand.
bool is_ignored(std::uint8_t b) {
  return b == 0x20 || b == 0x09 || b == 0x0A || b == 0x0D;
}

// The bytes of a number: a window onto the text with a read position.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes)
      : bytes_(bytes.substr(0, kNumberWindow)) {}

  // The byte at the read position, nothing at the end.
  [[nodiscard]] std::optional<std::uint8_t> peek() const {
    if (pos_ >= bytes_.size()) {
      return std::nullopt;
    }
    return static_cast<std::uint8_t>(bytes_[pos_]);
  }
  void advance() { ++pos_; }
  // Skips the bytes the decimal form ignores, then peeks.
  std::optional<std::uint8_t> peek_decimal() {
    while (pos_ < bytes_.size() &&
           is_ignored(static_cast<std::uint8_t>(bytes_[pos_]))) {
      ++pos_;
    }
    return peek();
  }
  // True when the read position holds byte b; it is then passed.
  bool take(std::uint8_t b) {
    if (peek() == b) {
      advance();
      return true;
    }
    return false;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// What a number looked like, for the test of its type suffix.
struct Shape {
  bool digits = false;
  bool point_or_exponent = false;
};

// Raises 13 when the suffix that ends the number demands more than it is.
void check_suffix(std::optional<std::uint8_t> suffix, const Shape& shape,
                  double value) {
  if (suffix == '%') {
    if (!shape.digits || shape.point_or_exponent || value < -32768.0 ||
        value > 32767.0) {
      raise_error(13);
    }
  } else if (suffix == '&') {
    if (!shape.digits || shape.point_or_exponent || value < -2147483648.0 ||
        value > 2147483647.0) {
      raise_error(13);
    }
  }
}

int digit_value(std::uint8_t b, int base) {
  int d = -1;
  if (is_digit(b)) {
    d = b - '0';
  } else if (b >= 'A' && b <= 'F') {
    d = b - 'A' + 10;
  } else if (b >= 'a' && b <= 'f') {
    d = b - 'a' + 10;
  }
  return d < base ? d : -1;
}

// The radix form after its "&". Digits beyond 32 bits are kept modulo 2^32:
// only the lowest 32 bits of the value are kept, as a 32-bit register would
// hold them, and no error is raised.
double parse_radix(std::string_view after_ampersand) {
  int base = 8;
  if (!after_ampersand.empty()) {
    const char prefix = after_ampersand.front();
    if (prefix == 'H' || prefix == 'h') {
      base = 16;
      after_ampersand.remove_prefix(1);
    } else if (prefix == 'O' || prefix == 'o') {
      after_ampersand.remove_prefix(1);
    }
  }
  Cursor in(after_ampersand);
  bool negative = false;
  if (in.take('-')) {
    negative = true;
  } else {
    in.take('+');
  }
  std::uint32_t v = 0;
  Shape shape;
  for (auto b = in.peek(); b; b = in.peek()) {
    const int d = digit_value(*b, base);
    if (d < 0) {
      break;
    }
    v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    shape.digits = true;
    in.advance();
  }
  if (negative) {
    v = ~v + 1U;
  }
  const auto suffix = in.peek();
  double value = 0;
  if ((v >> 16U) == 0 && suffix != '&') {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  } else {
    value = static_cast<std::int32_t>(v);
  }
  check_suffix(suffix, shape, value);
  return value;
}

// The leading 18 digits of DBL_MAX; a value of 18 significant digits is at
// least the largest finite double when, scaled to 10^291, it is above these.
constexpr std::string_view kMaxDoubleDigits = "179769313486231570";
constexpr std::int32_t kMaxDoubleScale = 291;

// True when digits * 10^scale (digits: 1 to 18, no leading zero) is equal
// to or above the largest finite double.
bool beyond_double(const std::string& digits, std::int32_t scale) {
  const auto padding =
      static_cast<std::int32_t>(kSignificantDigits - digits.size());
  const std::int32_t at = scale - padding;
  if (at != kMaxDoubleScale) {
    return at > kMaxDoubleScale;
  }
  std::string full = digits;
  full.append(static_cast<std::size_t>(padding), '0');
  return full > kMaxDoubleDigits;
}

// The decimal form: sign, digits with one point, an exponent.
double parse_decimal(std::string_view bytes) {
  Cursor in(bytes);
  bool negative = false;
  if (const auto b = in.peek_decimal(); b && (*b == '-' || *b == '+')) {
    negative = *b == '-';
    in.advance();
  }
  Shape shape;
  std::string significant;  // at most 18 digits, the first one not 0
  std::int32_t scale = 0;   // the value is significant * 10^scale
  bool point = false;
  for (auto b = in.peek_decimal(); b; b = in.peek_decimal()) {
    if (*b == '.') {
      if (point) {
        break;  // a second point ends the number
      }
      point = true;
      shape.point_or_exponent = true;
    } else if (is_digit(*b)) {
      shape.digits = true;
      if (significant.empty() && *b == '0') {
        scale -= point ? 1 : 0;
      } else if (significant.size() < kSignificantDigits) {
        significant.push_back(static_cast<char>(*b));
        scale -= point ? 1 : 0;
      } else {
        scale += point ? 0 : 1;  // counts for the magnitude only
      }
    } else {
      break;
    }
    in.advance();
  }
  std::int32_t exponent = 0;
  if (const auto b = in.peek_decimal();
      b && (*b == 'E' || *b == 'e' || *b == 'D' || *b == 'd')) {
    shape.point_or_exponent = true;
    in.advance();
    bool exponent_negative = false;
    if (const auto s = in.peek_decimal(); s && (*s == '-' || *s == '+')) {
      exponent_negative = *s == '-';
      in.advance();
    }
    for (auto d = in.peek_decimal(); d && is_digit(*d); d = in.peek_decimal()) {
      exponent = std::min(kExponentCap, exponent * 10 + (*d - '0'));
      in.advance();
    }
    exponent = exponent_negative ? -exponent : exponent;
  }
  double value = 0;
  if (!significant.empty()) {
    scale += exponent;
    if (beyond_double(significant, scale)) {
      raise_error(6);
    }
    // Nearest double of the decimal value; below the smallest subnormal
    // the result is 0, which is not an error.
    const std::string literal = significant + "e" + std::to_string(scale);
    const int saved_errno = errno;
    value = std::strtod(literal.c_str(), nullptr);
    errno = saved_errno;
    // A value that underflows to 0 stays a plain 0, without a sign.
    value = negative && value != 0 ? -value : value;
  }
  check_suffix(in.peek_decimal(), shape, value);
  return value;
}

}  // namespace

double parse_number(const Text& t) {
  std::string_view bytes = t.view();
  while (!bytes.empty() && (bytes.front() == 0x20 || bytes.front() == 0x09 ||
                            bytes.front() == 0x0A)) {
    bytes.remove_prefix(1);
  }
  if (!bytes.empty() && bytes.front() == '&') {
    return parse_radix(bytes.substr(1));
  }
  return parse_decimal(bytes);
}

std::int16_t round_int16(double x) {
  const double r = std::nearbyint(x);
  if (!(r >= -32768.0 && r <= 32767.0)) {
    raise_error(6);
  }
  return static_cast<std::int16_t>(r);
}

std::int32_t round_int32(double x) {
  const double r = std::nearbyint(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
    raise_error(6);
  }
  return static_cast<std::int32_t>(r);
}

}  // namespace common
