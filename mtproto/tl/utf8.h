#pragma once

#include <string>
#include <string_view>

namespace mtproto::tl {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every maximal ill-formed subsequence replaced by U+FFFD, the substitution that
// Unicode recommends; well-formed text comes back unchanged.
std::string repair_utf8(std::string_view text);

}  // namespace mtproto::tl
