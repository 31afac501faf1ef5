#pragma once

// Numbers that the terminal sends back (mouse reports, key parameters, the
// answer of `stty size`) are read by one strict rule.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tui {

// The value of text that is an optional single '+' followed by one or more
// ASCII digits with a value of at most 65535 (leading zeros allowed).
// Anything else, a '-' sign, a lone '+' or empty text included, reads as
// nothing.
std::optional<std::uint16_t> parse_decimal_u16(std::string_view text);

}  // namespace tui
