#pragma once

#include <asio/awaitable.hpp>
#include <string>

#include "models/chat_records.h"
#include "mtproto/net/client.h"
#include "service/peers/chat_access.h"

namespace service {

// A chat named by the user, as reading needs it.
struct ResolvedChat {
  models::ChatSummary summary;
  ChatAccess access;
};

// Resolves a checked chat text (trimmed, 1 to 512 bytes): a typed chat ID through its access
// reference and one lookup of the chat itself; `@username` through Telegram's username lookup,
// whose users and chats join the peer cache; anything else as a display name among the first
// 5000 dialogs. Throws mtproto::Error with the messages of each way, and the library's errors as
// they are.
asio::awaitable<ResolvedChat> resolve_chat(mtproto::net::Client client, std::string chat);

// The three ways, for resolve_chat.
asio::awaitable<ResolvedChat> resolve_typed_chat_id(mtproto::net::Client client, std::string chat);
asio::awaitable<ResolvedChat> resolve_username(mtproto::net::Client client, std::string username);
asio::awaitable<ResolvedChat> resolve_display_name(mtproto::net::Client client, std::string name);

}  // namespace service
