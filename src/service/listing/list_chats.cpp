#include <utility>

#include "service/listing/chat_listing.h"
#include "service/listing/fetch_dialog_page.h"
#include "service/service.h"

namespace service {

asio::awaitable<models::ChatPage> Service::list_chats(models::ListChatsRequest request) {
  ChatListing listing = check_list_request(request);
  ChatCursor& cursor = listing.cursor;

  const Locked locked = co_await lock();
  const auth::Telegram* telegram = co_await client(*locked.state);

  std::vector<models::ChatSummary> chats;
  std::size_t inspected = 0;
  while (chats.size() < listing.limit && inspected < kMaxInspectedDialogs) {
    drain_chat_page(cursor, chats, inspected, listing.limit);
    const bool full = chats.size() >= listing.limit || inspected >= kMaxInspectedDialogs;
    if (full || cursor.exhausted) break;
    // The page still has room, so every pending dialog has been inspected: fetch the next ones.
    DialogPage page = co_await fetch_dialog_page(
        telegram->client(), cursor.offset, next_page_size(cursor, listing.limit - chats.size()));
    cursor.offset = std::move(page.offset);
    cursor.exhausted = page.exhausted;
    cursor.pending = std::move(page.summaries);
  }
  co_return finish_page(cursor, std::move(chats), inspected);
}

}  // namespace service
