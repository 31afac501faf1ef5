#pragma once

#include <asio/awaitable.hpp>
#include <string>

#include "mtproto/net/client.h"
#include "service/peers/chat_access.h"

namespace service {

// A walk of the dialog list for access information or a display name makes at most this many
// fetches of 100 dialogs (the first one brings the pinned dialogs); the messages speak of 5000.
inline constexpr int kMaxDialogFetches = 50;
inline constexpr int kDialogWalkReach = 5000;

// The access reference of a typed chat ID: from the peer cache when it is there (no request),
// otherwise from walking the dialog list from its start, which fills the cache as it goes.
// Throws mtproto::Error for text that is no typed chat ID, for a chat not found within 50
// fetches or in the whole list, and the errors of parsing and of the dialog requests.
asio::awaitable<ChatAccess> find_chat_access(mtproto::net::Client client, std::string chat);

}  // namespace service
