#include "service/resolve/find_chat_access.h"

#include <fmt/format.h>

#include <utility>

#include "mtproto/error.h"
#include "service/listing/chat_listing.h"
#include "service/listing/fetch_dialog_page.h"
#include "service/listing/peer_cache.h"
#include "service/peers/chat_id.h"

namespace service {

asio::awaitable<ChatAccess> find_chat_access(mtproto::net::Client client, std::string chat) {
  const auto marked_id = parse_chat_id(chat);
  if (!marked_id) throw mtproto::Error("Use a typed ID from list_chats, for example user:123");
  if (const auto cached = cached_access(*client.store(), *marked_id)) co_return *cached;

  DialogOffset offset;
  for (int fetches = 0;; ++fetches) {
    if (fetches == kMaxDialogFetches) {
      throw mtproto::Error(fmt::format(
          "Chat access information was not found in the first {} dialogs. Continue list_chats "
          "with its next_cursor until the chat is listed, then retry its typed ID",
          kDialogWalkReach));
    }
    DialogPage page = co_await fetch_dialog_page(client, std::move(offset), kDialogPageSize);
    if (const auto cached = cached_access(*client.store(), *marked_id)) co_return *cached;
    if (page.exhausted) {
      throw mtproto::Error(fmt::format("Chat {} was not found in this account's dialogs", chat));
    }
    offset = std::move(page.offset);
  }
}

}  // namespace service
