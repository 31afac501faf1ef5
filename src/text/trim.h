#pragma once

#include <string_view>

namespace text {

// `utf8` without Unicode white space (the White_Space property) at either end. Ill-formed
// UTF-8 is not white space, so trimming stops at it.
std::string_view trim_unicode_whitespace(std::string_view utf8);

// `text` without any of the bytes of `characters` at either end.
constexpr std::string_view trim_ascii(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace text
