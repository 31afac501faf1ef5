#include "tui/utf8_repair.h"

namespace tui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The allowed range of the byte after a lead byte; this range is what refuses
// overlong forms (E0, F0), surrogates (ED) and values past U+10FFFF (F4).
struct ByteRange {
  std::uint8_t low;
  std::uint8_t high;
};

ByteRange second_byte_range(std::uint8_t lead) {
  switch (lead) {
    case 0xE0:
      return {0xA0, 0xBF};
    case 0xED:
      return {0x80, 0x9F};
    case 0xF0:
      return {0x90, 0xBF};
    case 0xF4:
      return {0x80, 0x8F};
    default:
      return {0x80, 0xBF};
  }
}

// How many bytes from the start of bytes (beginning with a lead byte of
// length `length`) form a valid prefix of a character.
std::size_t valid_prefix(std::span<const std::uint8_t> bytes, std::size_t length) {
  const ByteRange second = second_byte_range(bytes[0]);
  std::size_t n = 1;
  while (n < length && n < bytes.size()) {
    const std::uint8_t byte = bytes[n];
    const bool ok = n == 1 ? (byte >= second.low && byte <= second.high) : is_continuation(byte);
    if (!ok) break;
    ++n;
  }
  return n;
}

char32_t combine(std::span<const std::uint8_t> bytes) {
  const std::size_t length = bytes.size();
  const std::uint8_t lead_mask = length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07;
  char32_t c = bytes[0] & lead_mask;
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (bytes[i] & 0x3F);
  return c;
}

}  // namespace

std::size_t utf8_lead_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::optional<char32_t> decode_utf8_char(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  const std::size_t length = utf8_lead_length(bytes[0]);
  if (length == 0 || bytes.size() != length || valid_prefix(bytes, length) != length) {
    return std::nullopt;
  }
  return combine(bytes);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view text) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8_lead_length(bytes[i]);
    if (length == 0 || valid_prefix(bytes.subspan(i), length) != length) return false;
    i += length;
  }
  return true;
}

std::string repair_utf8(std::string_view text) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    const std::size_t length = utf8_lead_length(lead);
    if (length == 0) {
      append_utf8(out, kReplacement);
      ++i;
      continue;
    }
    const std::size_t valid = valid_prefix(bytes.subspan(i), length);
    if (valid == length) {
      out.append(text.substr(i, length));
    } else {
      append_utf8(out, kReplacement);
    }
    i += valid;
  }
  return out;
}

}  // namespace tui
