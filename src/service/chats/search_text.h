#pragma once

#include <string>
#include <string_view>

#include "models/chat_records.h"

// How chat names, usernames and search queries are compared: both sides are normalized, then
// matched as byte-wise substrings of their UTF-8 text.
namespace service {

// `text` without Unicode white space at either end, without any leading at signs, and lower-cased
// by full Unicode case mapping (language-neutral, so the result does not depend on the user's
// locale). Ill-formed UTF-8 is read as U+FFFD.
std::string normalize(std::string_view text);

// Whether `chat` matches a query that `normalize` already produced: an empty query matches every
// chat; otherwise the normalized name, or failing that the normalized username, must contain it.
bool chat_matches(const models::ChatSummary& chat, std::string_view normalized_query);

}  // namespace service
