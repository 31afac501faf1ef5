#include "models/strict_json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "models/decode_errors.h"
#include "mtproto/error.h"
#include "mtproto/utf8.h"

namespace models {
namespace {

// Deep enough for every payload we write, shallow enough that skipping a hostile nesting of
// brackets cannot exhaust the stack.
constexpr int kMaxDepth = 128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void append_code_point(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void StrictJsonReader::read_struct(std::string_view struct_name, std::span<const Field> fields,
                                   UnknownKeys unknown_keys,
                                   const std::function<void(std::size_t)>& read_field) {
  skip_whitespace();
  if (at_end() || peek() != '{') fail_type("struct " + std::string(struct_name));
  std::vector<std::string_view> names;
  for (const auto& field : fields) names.push_back(field.name);
  std::vector<bool> seen(fields.size(), false);
  std::vector<std::string> skipped_keys;
  read_members([&](const std::string& key, std::size_t key_pos) {
    const auto found = std::find(names.begin(), names.end(), key);
    if (found != names.end()) {
      const auto index = static_cast<std::size_t>(found - names.begin());
      if (seen[index]) fail_at(key_pos, decode_errors::duplicate_field(key));
      seen[index] = true;
      read_field(index);
      return;
    }
    if (unknown_keys == UnknownKeys::Refuse) {
      fail_at(key_pos, decode_errors::unknown_field(key, names));
    }
    if (std::find(skipped_keys.begin(), skipped_keys.end(), key) != skipped_keys.end()) {
      fail_at(key_pos, decode_errors::duplicate_field(key));
    }
    skipped_keys.push_back(key);
    skip_value();
  });
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && !fields[i].optional) fail(decode_errors::missing_field(fields[i].name));
  }
}

void StrictJsonReader::read_array(const std::function<void()>& read_element) {
  skip_whitespace();
  if (at_end() || peek() != '[') fail_type("a sequence");
  enter_container();
  ++pos_;
  skip_whitespace();
  if (!at_end() && peek() == ']') {
    ++pos_;
  } else {
    do {
      read_element();
    } while (next_in_container(']'));
  }
  leave_container();
}

void StrictJsonReader::read_members(
    const std::function<void(const std::string& key, std::size_t key_pos)>& read_member) {
  enter_container();
  ++pos_;  // the opening brace
  skip_whitespace();
  if (!at_end() && peek() == '}') {
    ++pos_;
  } else {
    do {
      skip_whitespace();
      const std::size_t key_pos = pos_;
      if (at_end() || peek() != '"') fail("key must be a string");
      const std::string key = parse_string();
      skip_whitespace();
      expect(':', "`:`");
      read_member(key, key_pos);
    } while (next_in_container('}'));
  }
  leave_container();
}

bool StrictJsonReader::next_in_container(char close) {
  skip_whitespace();
  if (at_end()) fail("EOF while parsing a value");
  if (peek() == ',') {
    ++pos_;
    return true;
  }
  if (peek() != close) fail(close == '}' ? "expected `,` or `}`" : "expected `,` or `]`");
  ++pos_;
  return false;
}

std::string StrictJsonReader::read_string() {
  skip_whitespace();
  if (at_end() || peek() != '"') fail_type("a string");
  return parse_string();
}

std::optional<std::string> StrictJsonReader::read_optional_string() {
  if (take_null()) return std::nullopt;
  return read_string();
}

bool StrictJsonReader::read_bool() {
  skip_whitespace();
  if (!at_end() && peek() == 't') {
    expect_literal("true");
    return true;
  }
  if (!at_end() && peek() == 'f') {
    expect_literal("false");
    return false;
  }
  fail_type("a boolean");
}

bool StrictJsonReader::take_null() {
  skip_whitespace();
  if (at_end() || peek() != 'n') return false;
  expect_literal("null");
  return true;
}

std::size_t StrictJsonReader::skip_whitespace_to_number(std::string_view expected) {
  skip_whitespace();
  if (at_end() || (peek() != '-' && !is_digit(peek()))) fail_type(expected);
  return pos_;
}

StrictJsonReader::Number StrictJsonReader::read_integer(std::size_t start,
                                                        std::string_view expected) {
  const Number number = parse_number();
  if (!number.is_integer) {
    fail_at(start,
            decode_errors::invalid_type(decode_errors::floating_point(number.value), expected));
  }
  return number;
}

std::int64_t StrictJsonReader::read_signed(std::int64_t min, std::int64_t max,
                                           std::string_view expected) {
  const std::size_t start = skip_whitespace_to_number(expected);
  const Number number = read_integer(start, expected);
  // Magnitudes are at most 2^63 for negative numbers and 2^64 - 1 otherwise.
  if (number.negative) {
    const std::uint64_t limit = static_cast<std::uint64_t>(-(min + 1)) + 1;
    if (number.magnitude <= limit) {
      return number.magnitude == 0 ? 0 : -static_cast<std::int64_t>(number.magnitude - 1) - 1;
    }
    fail_at(start, decode_errors::invalid_value(
                       decode_errors::integer(-static_cast<std::int64_t>(number.magnitude - 1) - 1),
                       expected));
  }
  if (number.magnitude <= static_cast<std::uint64_t>(max)) {
    return static_cast<std::int64_t>(number.magnitude);
  }
  fail_at(start, decode_errors::invalid_value(decode_errors::integer(number.magnitude), expected));
}

std::uint64_t StrictJsonReader::read_unsigned(std::uint64_t max, std::string_view expected) {
  const std::size_t start = skip_whitespace_to_number(expected);
  const Number number = read_integer(start, expected);
  if (number.negative && number.magnitude != 0) {
    fail_at(start, decode_errors::invalid_value(
                       decode_errors::integer(-static_cast<std::int64_t>(number.magnitude - 1) - 1),
                       expected));
  }
  if (number.magnitude > max) {
    fail_at(start,
            decode_errors::invalid_value(decode_errors::integer(number.magnitude), expected));
  }
  return number.magnitude;
}

void StrictJsonReader::finish() {
  skip_whitespace();
  if (!at_end()) fail("trailing characters");
}

void StrictJsonReader::skip_whitespace() {
  while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
    ++pos_;
  }
}

void StrictJsonReader::expect(char c, std::string_view what) {
  if (at_end()) fail("EOF while parsing, expected " + std::string(what));
  if (peek() != c) fail("expected " + std::string(what));
  ++pos_;
}

void StrictJsonReader::expect_literal(std::string_view literal) {
  if (text_.substr(pos_, literal.size()) != literal) fail("expected value");
  pos_ += literal.size();
}

void StrictJsonReader::enter_container() {
  if (++depth_ > kMaxDepth) fail("recursion limit exceeded");
}

std::string StrictJsonReader::parse_string() {
  ++pos_;  // the opening quotation mark
  std::string out;
  while (true) {
    if (at_end()) fail("EOF while parsing a string");
    const char c = peek();
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (byte < 0x20) fail("control character (\\u0000-\\u001F) found while parsing a string");
    if (byte >= 0x80) {
      const mtproto::utf8::Decoded decoded = mtproto::utf8::decode(text_, pos_);
      if (!decoded.valid) fail("invalid unicode code point");
      out.append(text_.substr(pos_, decoded.length));
      pos_ += decoded.length;
      continue;
    }
    ++pos_;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at_end()) fail("EOF while parsing a string");
    const char escape = text_[pos_++];
    switch (escape) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint32_t code = parse_hex4();
        if (code >= 0xDC00 && code <= 0xDFFF) fail("lone trailing surrogate in hex escape");
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (text_.substr(pos_, 2) != "\\u") fail("lone leading surrogate in hex escape");
          pos_ += 2;
          const std::uint32_t low = parse_hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_code_point(out, code);
        break;
      }
      default:
        fail("invalid escape");
    }
  }
}

std::uint32_t StrictJsonReader::parse_hex4() {
  if (text_.size() - pos_ < 4) fail("EOF while parsing a string");
  std::uint32_t code = 0;
  const char* first = text_.data() + pos_;
  const auto result = std::from_chars(first, first + 4, code, 16);
  if (result.ptr != first + 4 || first[0] == '+' || first[0] == '-') fail("invalid escape");
  pos_ += 4;
  return code;
}

StrictJsonReader::Number StrictJsonReader::parse_number() {
  const std::size_t start = pos_;
  Number number;
  if (peek() == '-') {
    number.negative = true;
    ++pos_;
  }
  if (at_end() || !is_digit(peek())) fail("invalid number");
  bool overflow = false;
  if (peek() == '0') {
    ++pos_;
  } else {
    while (!at_end() && is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      if (number.magnitude > (UINT64_MAX - digit) / 10) overflow = true;
      if (!overflow) number.magnitude = number.magnitude * 10 + digit;
      ++pos_;
    }
  }
  bool fraction_or_exponent = false;
  if (!at_end() && peek() == '.') {
    fraction_or_exponent = true;
    ++pos_;
    if (at_end() || !is_digit(peek())) fail("invalid number");
    while (!at_end() && is_digit(peek())) ++pos_;
  }
  if (!at_end() && (peek() == 'e' || peek() == 'E')) {
    fraction_or_exponent = true;
    ++pos_;
    if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
    if (at_end() || !is_digit(peek())) fail("invalid number");
    while (!at_end() && is_digit(peek())) ++pos_;
  }
  // Integers beyond 64 bits are read as doubles, like any number with a fraction or exponent.
  constexpr std::uint64_t kNegativeLimit = std::uint64_t{1} << 63;
  number.is_integer = !fraction_or_exponent && !overflow &&
                      (!number.negative || number.magnitude <= kNegativeLimit);
  if (!number.is_integer) {
    const std::string literal(text_.substr(start, pos_ - start));
    number.value = std::strtod(literal.c_str(), nullptr);
    if (!std::isfinite(number.value)) fail_at(start, "number out of range");
  }
  return number;
}

void StrictJsonReader::skip_value() {
  skip_whitespace();
  if (at_end()) fail("EOF while parsing a value");
  switch (peek()) {
    case '{':
      read_members([this](const std::string&, std::size_t) { skip_value(); });
      return;
    case '[':
      read_array([this] { skip_value(); });
      return;
    case '"':
      parse_string();
      return;
    case 't':
      expect_literal("true");
      return;
    case 'f':
      expect_literal("false");
      return;
    case 'n':
      expect_literal("null");
      return;
    default:
      if (peek() != '-' && !is_digit(peek())) fail("expected value");
      parse_number();
  }
}

std::string StrictJsonReader::describe_value() {
  if (at_end()) fail("EOF while parsing a value");
  switch (peek()) {
    case '{':
      return std::string(decode_errors::kMap);
    case '[':
      return std::string(decode_errors::kSequence);
    case '"':
      return decode_errors::string(parse_string());
    case 't':
      expect_literal("true");
      return decode_errors::boolean(true);
    case 'f':
      expect_literal("false");
      return decode_errors::boolean(false);
    case 'n':
      expect_literal("null");
      return std::string(decode_errors::kNull);
    default: {
      if (peek() != '-' && !is_digit(peek())) fail("expected value");
      const Number number = parse_number();
      if (!number.is_integer) return decode_errors::floating_point(number.value);
      if (number.negative && number.magnitude != 0) {
        return decode_errors::integer(-static_cast<std::int64_t>(number.magnitude - 1) - 1);
      }
      return decode_errors::integer(number.magnitude);
    }
  }
}

void StrictJsonReader::fail_type(std::string_view expected) {
  const std::size_t start = pos_;
  const std::string found = describe_value();
  fail_at(start, decode_errors::invalid_type(found, expected));
}

void StrictJsonReader::fail_at(std::size_t pos, const std::string& message) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  const std::size_t end = std::min(pos, text_.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  throw mtproto::Error(message + " at line " + std::to_string(line) + " column " +
                       std::to_string(end - line_start + 1));
}

}  // namespace models
