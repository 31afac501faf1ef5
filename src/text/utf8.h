#pragma once

#include <string_view>

namespace text {

// `utf8` without Unicode white space (the White_Space property) at either end.
// `utf8` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view utf8);

}  // namespace text
