#include "models/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "mtproto/check.h"
#include "mtproto/utf8.h"

namespace models {

namespace {

constexpr std::size_t kIndent = 2;

void append_escaped_byte(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      constexpr std::string_view kHex = "0123456789abcdef";
      const std::array<char, 6> escape{'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
      out.append(escape.data(), escape.size());
    }
  }
}

// ASCII that a string holds as it is: not a control character, the quotation mark or the
// backslash.
constexpr std::array<bool, 256> kPlainAscii = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

// The string in quotes, repaired and escaped in one pass: runs of characters that need neither
// are copied at once.
void append_string(std::string& out, std::string_view value) {
  out.push_back('"');
  std::size_t run_start = 0;
  std::size_t pos = 0;
  while (pos < value.size()) {
    const auto byte = static_cast<unsigned char>(value[pos]);
    if (kPlainAscii[byte]) {
      ++pos;
      continue;
    }
    if (byte >= 0x80) {
      const mtproto::utf8::Decoded decoded = mtproto::utf8::decode(value, pos);
      if (decoded.valid) {
        pos += decoded.length;
        continue;
      }
      out.append(value.substr(run_start, pos - run_start));
      mtproto::utf8::append(out, mtproto::utf8::kReplacement);
      pos += decoded.length;
      run_start = pos;
      continue;
    }
    out.append(value.substr(run_start, pos - run_start));
    append_escaped_byte(out, byte);
    ++pos;
    run_start = pos;
  }
  out.append(value.substr(run_start));
  out.push_back('"');
}

template <class Number>
void append_decimal(std::string& out, Number value) {
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

}  // namespace

JsonWriter::JsonWriter(std::string& out, Layout layout) : out_(out), layout_(layout) {}

void JsonWriter::newline_and_indent(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * kIndent, ' ');
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  if (layout_ == Layout::Pretty) newline_and_indent(levels_.size());
}

JsonWriter& JsonWriter::key(std::string_view name) {
  VINTORAK_CHECK(!levels_.empty() && !after_key_, "a JSON key stands inside an object");
  Level& level = levels_.back();
  VINTORAK_CHECK(level.empty || level.last_key < name, "JSON object keys come in byte order");
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  level.last_key = name;
  if (layout_ == Layout::Pretty) newline_and_indent(levels_.size());
  // Keys are the program's own names: plain ASCII that needs no escape.
  out_.push_back('"');
  out_.append(name);
  out_ += layout_ == Layout::Pretty ? "\": " : "\":";
  after_key_ = true;
  return *this;
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  levels_.emplace_back();
}

void JsonWriter::end_object() { close('}'); }

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  levels_.emplace_back();
}

void JsonWriter::end_array() { close(']'); }

void JsonWriter::close(char bracket) {
  VINTORAK_CHECK(!levels_.empty() && !after_key_, "a JSON container closes after its values");
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty && layout_ == Layout::Pretty) newline_and_indent(levels_.size());
  out_.push_back(bracket);
}

void JsonWriter::text(std::string_view value) {
  before_value();
  append_string(out_, value);
}

void JsonWriter::optional_text(const std::optional<std::string>& value) {
  if (value) {
    text(*value);
  } else {
    null();
  }
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::float64(double value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  before_value();
  // Rare (a media duration): the generic writer's own shortest form keeps the text identical.
  out_ += nlohmann::json(value).dump();
}

void JsonWriter::optional_float64(const std::optional<double>& value) {
  if (value) {
    float64(*value);
  } else {
    null();
  }
}

void JsonWriter::signed_number(std::int64_t value) {
  before_value();
  append_decimal(out_, value);
}

void JsonWriter::unsigned_number(std::uint64_t value) {
  before_value();
  append_decimal(out_, value);
}

}  // namespace models
