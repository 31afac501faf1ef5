#pragma once

// UTF-8 for every layer. Text arrives from outside (the server, the terminal,
// files, the command line), so any byte sequence may turn up: decoding never
// fails but marks ill-formed bytes, and repairing puts one U+FFFD in place of
// each maximal ill-formed subpart, the substitution Unicode recommends, so the
// result is always valid and valid text passes unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mtproto::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  // U+FFFD when the bytes were ill-formed.
  char32_t code_point;
  // Bytes consumed: 1 to 4; for ill-formed bytes the length of the maximal
  // ill-formed subpart.
  std::size_t length;
  bool valid;
};

// The length a lead byte announces (2, 3 or 4), or 0 when the byte cannot
// start a multi-byte character (ASCII, a continuation byte, 0xC0, 0xC1, 0xF5
// and above).
constexpr std::size_t lead_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character starting at text[pos] (pos < text.size()). Inline because the
// terminal UI decodes every character of every line it measures and wraps.
inline Decoded decode(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};

  // The range of the second byte is what refuses overlong forms (E0, F0),
  // surrogates (ED) and values past U+10FFFF (F4).
  std::size_t length = 0;
  char32_t code_point = 0;
  std::uint8_t second_min = 0x80;
  std::uint8_t second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) second_min = 0xA0;
    if (lead == 0xED) second_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) second_min = 0x90;
    if (lead == 0xF4) second_max = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }

  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t min = i == 1 ? second_min : 0x80;
    const std::uint8_t max = i == 1 ? second_max : 0xBF;
    if (pos + i >= text.size() || byte(i) < min || byte(i) > max) return {kReplacement, i, false};
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  return {code_point, length, true};
}

// How many bytes the UTF-8 form of a Unicode scalar value takes.
constexpr std::size_t encoded_length(char32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  if (code_point < 0x10000) return 3;
  return 4;
}

// Appends the UTF-8 form of a Unicode scalar value.
void append(std::string& out, char32_t code_point);

// Appends what `decode(text, pos)` gave: the character's own bytes, or U+FFFD.
inline void append_decoded(std::string& out, std::string_view text, std::size_t pos,
                           const Decoded& decoded) {
  if (decoded.valid) {
    out.append(text.substr(pos, decoded.length));
  } else {
    append(out, kReplacement);
  }
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values
// past U+10FFFF, nothing cut short).
bool is_valid(std::string_view text);

// Appends `text` repaired (see below).
void append_repaired(std::string& out, std::string_view text);

// `text` with every maximal ill-formed subpart replaced by U+FFFD.
std::string repair(std::string_view text);

}  // namespace mtproto::utf8
