#pragma once

#include <string>
#include <string_view>

// Base64 with the URL-safe alphabet (RFC 4648, section 5) and no padding.
namespace text::base64url {

std::string encode(std::string_view bytes);

// Strict: only the URL-safe alphabet, no padding or white space, no length of the form 4n + 1,
// and the unused low bits of the last character must be zero, so every byte string has exactly
// one accepted text. Throws mtproto::Error describing the fault.
std::string decode(std::string_view text);

}  // namespace text::base64url
