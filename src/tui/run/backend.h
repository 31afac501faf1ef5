#pragma once

// What the terminal UI needs of the chat service: the login status, one page
// of the chat list or of a chat search, and one page of a chat's messages.
// The program's service answers through ServiceBackend; tests put a scripted
// one in its place.

#include <asio/awaitable.hpp>

#include "auth/login_status.h"
#include "models/chat_records.h"
#include "models/message_records.h"
#include "models/requests.h"

namespace tui {

class Backend {
 public:
  virtual ~Backend() = default;

  // Each operation throws an exception describing the failure; background
  // tasks turn it into the text the App shows.
  virtual asio::awaitable<auth::LoginStatus> status() = 0;
  // A search when the request has a query.
  virtual asio::awaitable<models::ChatPage> list_chats(models::ListChatsRequest request) = 0;
  virtual asio::awaitable<models::MessagePage> read_chat(models::ReadChatRequest request) = 0;
};

}  // namespace tui
