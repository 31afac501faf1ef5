#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace models {

// Length of the well-formed UTF-8 sequence that starts at `pos` (1 to 4), or 0 when the bytes
// there are ill-formed.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD, one replacement per maximal
// ill-formed subpart, so the result is always valid UTF-8 and valid text passes unchanged.
std::string repair_utf8(std::string_view text);

}  // namespace models
