#include "service/listing/chat_listing.h"

#include <algorithm>
#include <utility>

#include "mtproto/error.h"
#include "service/chats/search_text.h"
#include "service/listing/dialog_offset.h"
#include "service/tokens/tokens.h"

namespace service {

namespace {

constexpr std::uint64_t kDefaultLimit = 50;
constexpr std::uint64_t kMaxLimit = 200;

}  // namespace

ChatListing check_list_request(const models::ListChatsRequest& request) {
  const std::uint64_t limit = request.limit.value_or(kDefaultLimit);
  if (limit < 1 || limit > kMaxLimit) throw mtproto::Error("limit must be between 1 and 200");
  std::string query = normalize(request.query.value_or(""));
  if (query.size() > kMaxChatQueryBytes) {
    throw mtproto::Error("Chat query must be at most 512 bytes");
  }

  ChatListing listing{static_cast<std::size_t>(limit), {}};
  if (!request.cursor) {
    listing.cursor.query = std::move(query);
    return listing;
  }
  listing.cursor = decode_token<ChatCursor>(*request.cursor, kChatsTokenKind);
  const ChatCursor& cursor = listing.cursor;
  if (cursor.v != 1 || cursor.query != query) {
    throw mtproto::Error("Chat cursor does not match this query");
  }
  if (cursor.pending.size() > kMaxInspectedDialogs ||
      cursor.offset.pinned_ids.size() > kMaxInspectedDialogs) {
    throw mtproto::Error("Invalid chat cursor");
  }
  // Checked now so that a damaged offset peer fails before anything is sent.
  input_peer(cursor.offset);
  return listing;
}

void drain_chat_page(ChatCursor& cursor, std::vector<models::ChatSummary>& chats,
                     std::size_t& inspected, std::size_t limit) {
  auto next = cursor.pending.begin();
  while (next != cursor.pending.end() && chats.size() < limit && inspected < kMaxInspectedDialogs) {
    ++inspected;
    if (chat_matches(*next, cursor.query)) chats.push_back(std::move(*next));
    ++next;
  }
  cursor.pending.erase(cursor.pending.begin(), next);
}

std::int32_t next_page_size(const ChatCursor& cursor, std::size_t missing) {
  if (!cursor.query.empty()) return kDialogPageSize;
  return static_cast<std::int32_t>(std::min<std::size_t>(kDialogPageSize, missing));
}

models::ChatPage finish_page(const ChatCursor& cursor, std::vector<models::ChatSummary> chats,
                             std::size_t scanned) {
  models::ChatPage page;
  page.chats = std::move(chats);
  page.scanned = scanned;
  page.complete = cursor.exhausted && cursor.pending.empty();
  if (!page.complete) page.next_cursor = encode_token(kChatsTokenKind, cursor);
  return page;
}

}  // namespace service
