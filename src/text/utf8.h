#pragma once

#include <string>
#include <string_view>

namespace text {

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// `bytes` read as UTF-8, each ill-formed sequence replaced by U+FFFD. This is how
// paths and command-line words that are not text are shown to the user.
std::string to_utf8_lossy(std::string_view bytes);

// `utf8` without Unicode white space (the White_Space property) at either end.
// `utf8` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view utf8);

}  // namespace text
