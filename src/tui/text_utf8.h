#pragma once

// UTF-8 decoding that repairs as it goes. Text reaches the terminal UI from
// outside (chat names, message bodies), so any byte sequence may arrive; each
// maximal invalid subpart counts as one U+FFFD, the way it is measured and the
// way it is drawn, so no stray byte (a lone 0x9B is a C1 control to some
// terminals) ever reaches the screen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tui::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedChar {
  char32_t code_point;
  // Bytes consumed from the input: 1 to 4.
  size_t length;
  // False when the bytes were an invalid subpart and code_point is U+FFFD.
  bool valid;
};

// Decodes the character starting at text[pos] (pos < text.size()).
inline DecodedChar decode_char(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};

  size_t length = 0;
  char32_t code_point = 0;
  uint8_t second_min = 0x80;
  uint8_t second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) second_min = 0xA0;  // overlong
    if (lead == 0xED) second_max = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) second_min = 0x90;  // overlong
    if (lead == 0xF4) second_max = 0x8F;  // beyond U+10FFFF
  } else {
    return {kReplacementCharacter, 1, false};
  }

  for (size_t i = 1; i < length; ++i) {
    const uint8_t min = i == 1 ? second_min : 0x80;
    const uint8_t max = i == 1 ? second_max : 0xBF;
    if (pos + i >= text.size() || byte(i) < min || byte(i) > max) {
      return {kReplacementCharacter, i, false};
    }
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  return {code_point, length, true};
}

inline size_t utf8_length(char32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  if (code_point < 0x10000) return 3;
  return 4;
}

// Appends the UTF-8 form of a valid code point.
void append_utf8(std::string& out, char32_t code_point);

// Appends the character decoded from text (its own bytes, or U+FFFD).
inline void append_decoded(std::string& out, std::string_view text, size_t pos,
                           const DecodedChar& decoded) {
  if (decoded.valid) {
    out.append(text.substr(pos, decoded.length));
  } else {
    append_utf8(out, kReplacementCharacter);
  }
}

// Appends text with every invalid subpart replaced by U+FFFD.
void append_repaired(std::string& out, std::string_view text);

}  // namespace tui::text
