#pragma once

// Editing the search box text, which is valid UTF-8 counted in Unicode scalar
// values.

#include <cstddef>
#include <string>
#include <string_view>

namespace tui::app {

// `text` followed by as many characters of `addition` as keep it at most
// `max_chars` characters long.
std::string append_within(std::string_view text, std::string_view addition, std::size_t max_chars);

// `text` without its last character.
std::string without_last_char(std::string_view text);

// `text` without its last word: trailing white space is dropped, then the text
// is cut just after the last white space that remains (empty without one).
std::string without_last_word(std::string_view text);

}  // namespace tui::app
