#include "service/resolve/resolve_chat.h"

#include <utility>

#include "service/peers/chat_id.h"

namespace service {

asio::awaitable<ResolvedChat> resolve_chat(mtproto::net::Client client, std::string chat) {
  if (parse_chat_id(chat)) co_return co_await resolve_typed_chat_id(client, std::move(chat));
  if (chat.starts_with('@')) co_return co_await resolve_username(client, chat.substr(1));
  co_return co_await resolve_display_name(std::move(client), std::move(chat));
}

}  // namespace service
