#include "models/decode_errors.h"

#include <charconv>
#include <cmath>

#include "text/quoted.h"

namespace models::decode_errors {
namespace {

std::string backticked(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 2);
  text.append(1, '`').append(name).append(1, '`');
  return text;
}

// The shortest digits that read back to `value`, written out without an exponent.
std::string plain_decimal(double value) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  const bool negative = text.front() == '-';
  std::string digits;
  for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
  // digits = d0 d1 d2 ... with the decimal point after d0, moved by `exponent`.
  const int point = exponent + 1;
  std::string out = negative ? "-" : "";
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace

std::string unknown_field(std::string_view key, std::span<const std::string_view> fields) {
  std::string text = "unknown field " + backticked(key) + ", ";
  if (fields.empty()) return text + "there are no fields";
  text += "expected ";
  if (fields.size() == 1) return text + backticked(fields[0]);
  if (fields.size() == 2) return text + backticked(fields[0]) + " or " + backticked(fields[1]);
  text += "one of ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ", ";
    text += backticked(fields[i]);
  }
  return text;
}

std::string missing_field(std::string_view field) { return "missing field " + backticked(field); }

std::string duplicate_field(std::string_view field) {
  return "duplicate field " + backticked(field);
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string integer(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string integer(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }

// Plain decimal notation with a decimal point: 10.0, 0.00000015, 18446744073709552000.0.
std::string floating_point(double value) {
  std::string digits;
  if (std::isnan(value)) {
    digits = "NaN";
  } else if (std::isinf(value)) {
    digits = value < 0 ? "-inf" : "inf";
  } else {
    digits = plain_decimal(value);
  }
  return "floating point `" + digits + "`";
}

std::string string(std::string_view value) { return "string " + text::quoted(value); }

}  // namespace models::decode_errors
