#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/message_records.h"
#include "models/requests.h"
#include "service/reading/dates.h"
#include "service/reading/history_walk.h"
#include "service/resolve/resolve_chat.h"
#include "service/tokens/cursors.h"

// The steps of a read that need no Telegram: checking the request, choosing where the walk
// starts, and making the page with its continuation.
namespace service {

inline constexpr std::uint64_t kMaxReadCount = 1000000;
inline constexpr std::size_t kMaxChatTextBytes = 512;

// A request that passed every check made before anything is connected.
struct CheckedRead {
  models::ReadChatRequest request;
  std::string chat;  // the request's chat without white space at either end
  std::uint64_t page_size = 0;
  std::optional<MessageCursor> cursor;
};

// Checks the count, the page size (`limit`; else the smaller of `count` and 200; else 50), the
// chat text, the window at `now` and the cursor. Throws mtproto::Error.
CheckedRead check_read_request(models::ReadChatRequest request,
                               std::chrono::system_clock::time_point now);

// The chat summary a continued read takes from its cursor, with its typed chat ID written the
// one way Telegram's IDs are written, however the token spelled it. Throws mtproto::Error for an
// ID that names no chat.
models::ChatSummary continued_chat(const MessageCursor& cursor);

// Where one call reads, once its chat and the chat's read state are known.
struct ReadPlan {
  CheckedRead read;
  ResolvedChat chat;
  WalkRules rules;
  std::int32_t first_offset_id = 0;
};

// A continued read goes on with its cursor's window, count, snapshot and offset; a first page
// takes the window at `now`, keeps `state` only in an unread read and starts that one just
// above the snapshot's newest message. Throws mtproto::Error when the window no longer holds.
ReadPlan plan_read(CheckedRead read, ResolvedChat chat, const models::UnreadSnapshot& state,
                   std::chrono::system_clock::time_point now);

// The page of a finished walk, with a `messages` cursor when more remains; the receipt sets
// `read_through_message_id` later. Throws mtproto::Error when the walk left no message to
// continue after.
models::MessagePage make_page(const ReadPlan& plan, const HistoryWalk& walk,
                              std::vector<models::MessageRecord> records);

}  // namespace service
