#pragma once

#include <concepts>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace text {

// Why a text is not a decimal integer of the wanted width; what() is the reason
// shown to the user ("invalid digit found in string").
class InvalidNumber : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the whole of `text` as a decimal integer: an optional single "+" (or "-" for
// signed types), then one or more ASCII digits and nothing else. Leading zeros are
// decimal digits like any other ("010" is ten); white space is not allowed anywhere.
template <std::integral T>
T parse_decimal(std::string_view text) {
  if (text.empty()) throw InvalidNumber("cannot parse integer from empty string");
  bool negative = false;
  std::string_view digits = text;
  if (digits.front() == '+') {
    digits.remove_prefix(1);
  } else if (std::numeric_limits<T>::is_signed && digits.front() == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  if (digits.empty()) throw InvalidNumber("invalid digit found in string");
  T value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') throw InvalidNumber("invalid digit found in string");
    const T digit = static_cast<T>(c - '0');
    const bool overflow = __builtin_mul_overflow(value, T{10}, &value) ||
                          (negative ? __builtin_sub_overflow(value, digit, &value)
                                    : __builtin_add_overflow(value, digit, &value));
    if (overflow) {
      throw InvalidNumber(negative ? "number too small to fit in target type"
                                   : "number too large to fit in target type");
    }
  }
  return value;
}

}  // namespace text
