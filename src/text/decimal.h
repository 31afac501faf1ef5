#pragma once

#include <concepts>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

// Decimal integers as the program reads them everywhere: an optional single "+" (or "-" for
// signed types), then one or more ASCII digits and nothing else. Leading zeros are decimal
// digits like any other ("010" is ten); white space is not allowed anywhere.
namespace text {

// Why a text is not a decimal integer of the wanted width; what() is the reason
// shown to the user ("invalid digit found in string").
class InvalidNumber : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value, or the reason the text is none. The first fault met from the left decides the
// reason, so "99999999999999999999x" is too large rather than a bad digit.
template <std::integral T>
std::variant<T, const char*> read_decimal(std::string_view text) {
  if (text.empty()) return "cannot parse integer from empty string";
  bool negative = false;
  std::string_view digits = text;
  if (digits.front() == '+') {
    digits.remove_prefix(1);
  } else if (std::numeric_limits<T>::is_signed && digits.front() == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return "invalid digit found in string";
  T value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return "invalid digit found in string";
    const T digit = static_cast<T>(c - '0');
    const bool overflow = __builtin_mul_overflow(value, T{10}, &value) ||
                          (negative ? __builtin_sub_overflow(value, digit, &value)
                                    : __builtin_add_overflow(value, digit, &value));
    if (overflow) {
      return negative ? "number too small to fit in target type"
                      : "number too large to fit in target type";
    }
  }
  return value;
}

// The whole of `text` as a decimal integer; throws InvalidNumber with the reason.
template <std::integral T>
T parse_decimal(std::string_view text) {
  auto read = read_decimal<T>(text);
  if (const char* const* reason = std::get_if<const char*>(&read)) throw InvalidNumber(*reason);
  return std::get<T>(read);
}

// The whole of `text` as a decimal integer, or nothing. For numbers that come from a device
// (a terminal's reports), where a bad one is simply ignored.
template <std::integral T>
std::optional<T> try_parse_decimal(std::string_view text) {
  auto read = read_decimal<T>(text);
  if (const T* value = std::get_if<T>(&read)) return *value;
  return std::nullopt;
}

}  // namespace text
