#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Typed chat IDs: `user:N`, `chat:N` or `channel:N`, mapped one to one onto Telegram's marked
// peer IDs (users positive, basic groups negative, channels below -10^12).
namespace service {

// The marked peer ID of a typed chat ID; nothing when `text` is no typed chat ID at all (the
// caller then treats it as a name or username). Throws mtproto::Error when the text has a
// typed-ID prefix and a bad number.
std::optional<std::int64_t> parse_chat_id(std::string_view text);

// The typed chat ID of a marked peer ID. IDs come from Telegram, so one that no
// typed chat ID can name (0, a user past 2^40, channel number 0) is an
// mtproto::Error, never a crash.
std::string chat_id(std::int64_t marked_id);

}  // namespace service
