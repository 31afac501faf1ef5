#include "models/utf8.h"

#include <cstddef>
#include <cstdint>

namespace models {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `pos`, or 0 when it is ill-formed; `bad_end` is then
// where the maximal ill-formed subpart ends (at least one byte past `pos`).
std::size_t sequence_length(std::string_view text, std::size_t pos, std::size_t& bad_end) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  std::size_t length = 0;
  std::uint8_t second_min = 0x80;
  std::uint8_t second_max = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;  // overlong
    if (lead == 0xED) second_max = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;  // overlong
    if (lead == 0xF4) second_max = 0x8F;  // above U+10FFFF
  } else {
    bad_end = pos + 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const std::size_t at = pos + i;
    const std::uint8_t min = i == 1 ? second_min : 0x80;
    const std::uint8_t max = i == 1 ? second_max : 0xBF;
    if (at >= text.size() || byte(at) < min || byte(at) > max) {
      bad_end = at;
      return 0;
    }
  }
  return length;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
  std::size_t bad_end = 0;
  return sequence_length(text, pos, bad_end);
}

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  std::size_t bad_end = 0;
  while (pos < text.size()) {
    const std::size_t length = sequence_length(text, pos, bad_end);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string repair_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string repaired;
  repaired.reserve(text.size() + 8);
  std::size_t pos = 0;
  std::size_t bad_end = 0;
  while (pos < text.size()) {
    const std::size_t length = sequence_length(text, pos, bad_end);
    if (length == 0) {
      repaired += kReplacement;
      pos = bad_end;
    } else {
      repaired.append(text.substr(pos, length));
      pos += length;
    }
  }
  return repaired;
}

}  // namespace models
