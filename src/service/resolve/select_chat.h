#pragma once

#include <string_view>
#include <vector>

#include "models/chat_records.h"

namespace service {

// At most this many candidates are named when a display name is ambiguous.
inline constexpr std::size_t kMaxNamedCandidates = 20;

// The one chat a display name means among the chats whose name or username contains it: those
// whose normalized name equals `normalized_query`, else those whose normalized username does,
// else all of them. Throws mtproto::Error when none is left ("No chat matched ...") or several
// are ("Ambiguous chat name; ..." with up to 20 of them, sorted by typed chat ID).
models::ChatSummary select_chat(std::vector<models::ChatSummary> candidates,
                                std::string_view normalized_query);

}  // namespace service
