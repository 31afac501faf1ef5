#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The first `limit` Unicode scalar values of `text` (all of it when shorter), never splitting
// a character. Ill-formed UTF-8 is repaired first.
std::string first_characters(std::string_view text, std::size_t limit);

}  // namespace text
