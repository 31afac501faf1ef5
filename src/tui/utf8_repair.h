#pragma once

// UTF-8 checks shared by the terminal layer and the input decoder: the
// terminal hands us raw bytes that may hold anything.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tui {

// The length a UTF-8 lead byte announces (2, 3 or 4), or 0 when the byte
// cannot start a multi-byte character (ASCII, a continuation byte, 0xC0,
// 0xC1, 0xF5 and above).
std::size_t utf8_lead_length(std::uint8_t lead);

// The character encoded by exactly bytes (2 to 4 bytes starting with a lead
// byte), or nothing when they are not one valid UTF-8 character: bad
// continuation bytes, overlong forms, surrogates and values past U+10FFFF
// are refused.
std::optional<char32_t> decode_utf8_char(std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

// Whether text is entirely valid UTF-8.
bool is_valid_utf8(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD, one
// replacement for each maximal invalid part (as most decoders do).
std::string repair_utf8(std::string_view bytes);

}  // namespace tui
