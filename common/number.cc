// Reading numbers from texts (`parse_number`: the decimal and the radix
// form, type suffixes) and rounding reals to integers, ties to even.
#include <cmath>

#include "common/errors.h"
#include "common/text.h"

namespace common {

double parse_number(const Text& t) {
  (void)t;
  return 0;  // TODO(number): the full syntax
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
