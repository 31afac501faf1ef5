#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/chat_records.h"
#include "models/requests.h"
#include "service/tokens/cursors.h"

// The steps of a chat listing that need no Telegram: checking the request, filling the page from
// the dialogs already fetched, the size of the next fetch, and the finished page.
namespace service {

// A listing inspects at most this many dialogs per call, and a cursor may carry at most this
// many pending summaries or pinned IDs.
inline constexpr std::size_t kMaxInspectedDialogs = 1000;
inline constexpr std::size_t kMaxChatQueryBytes = 512;
inline constexpr std::int32_t kDialogPageSize = 100;

struct ChatListing {
  std::size_t limit = 0;
  ChatCursor cursor;  // decoded from the request, or a new walk
};

// The checked limit (50 by default, 1 to 200) and the walk to continue. Throws mtproto::Error
// for a bad limit, an over-long query, a cursor that does not decode, belongs to another query,
// is too large or names an offset peer that no typed chat ID describes.
ChatListing check_list_request(const models::ListChatsRequest& request);

// Moves dialogs from the front of `cursor.pending` into `chats` while the page has room and
// fewer than 1000 dialogs were inspected: each one counts as inspected, and joins the page when
// it matches the cursor's query.
void drain_chat_page(ChatCursor& cursor, std::vector<models::ChatSummary>& chats,
                     std::size_t& inspected, std::size_t limit);

// How many dialogs to ask for next: a search always takes full pages, a plain listing only what
// the page still lacks.
std::int32_t next_page_size(const ChatCursor& cursor, std::size_t missing);

// The page of this call: complete once the walk is exhausted with nothing pending, otherwise
// with the cursor as its continuation.
models::ChatPage finish_page(const ChatCursor& cursor, std::vector<models::ChatSummary> chats,
                             std::size_t scanned);

}  // namespace service
