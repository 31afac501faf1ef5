#include "service/reading/read_plan.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "mtproto/check.h"
#include "mtproto/error.h"
#include "service/messages/timestamps.h"
#include "service/peers/chat_id.h"
#include "service/tokens/tokens.h"
#include "text/trim.h"

namespace service {

namespace {

constexpr std::uint64_t kDefaultPageSize = 50;
constexpr std::uint64_t kMaxPageSize = 200;

std::uint64_t page_size_of(const models::ReadChatRequest& request) {
  if (request.limit) return *request.limit;
  if (request.count) return std::min(*request.count, kMaxPageSize);
  return kDefaultPageSize;
}

}  // namespace

CheckedRead check_read_request(models::ReadChatRequest request,
                               std::chrono::system_clock::time_point now) {
  if (request.count && (*request.count < 1 || *request.count > kMaxReadCount)) {
    throw mtproto::Error("count must be between 1 and 1000000");
  }
  const std::uint64_t page_size = page_size_of(request);
  if (page_size < 1 || page_size > kMaxPageSize) {
    throw mtproto::Error("limit must be between 1 and 200");
  }
  std::string chat(text::trim_unicode_whitespace(request.chat));
  if (chat.empty() || chat.size() > kMaxChatTextBytes) {
    throw mtproto::Error("Chat must contain 1..512 bytes");
  }
  // A first page computes its window again once connected; this only refuses bad arguments
  // before anything is connected, on continued pages too.
  date_window(request, now);
  std::optional<MessageCursor> cursor;
  if (request.cursor) {
    cursor = decode_token<MessageCursor>(*request.cursor, kMessagesTokenKind);
    cursor->validate(request, chat);
  }
  return {std::move(request), std::move(chat), page_size, std::move(cursor)};
}

models::ChatSummary continued_chat(const MessageCursor& cursor) {
  models::ChatSummary summary = cursor.chat;
  // A hand-edited token could spell the ID otherwise ("user:0042"); records and asset IDs must
  // carry the one spelling Telegram's IDs map to.
  const std::optional<std::int64_t> marked_id = parse_chat_id(summary.id);
  VINTORAK_CHECK(marked_id.has_value(), "a validated message cursor names a typed chat ID");
  summary.id = chat_id(*marked_id);
  return summary;
}

ReadPlan plan_read(CheckedRead read, ResolvedChat chat, const models::UnreadSnapshot& state,
                   std::chrono::system_clock::time_point now) {
  ReadPlan plan{std::move(read), std::move(chat), {}, 0};
  WalkRules& rules = plan.rules;
  if (const auto& cursor = plan.read.cursor) {
    rules.window = {cursor->since, cursor->until};
    rules.remaining_count = cursor->remaining_count;
    rules.unread = cursor->unread;
    plan.first_offset_id = cursor->offset_id;
  } else {
    const models::ReadChatRequest& request = plan.read.request;
    rules.window = date_window(request, now);
    rules.remaining_count = request.count;
    if (request.unread) {
      rules.unread = state;
      // Just above the newest message of the snapshot, so later ones are not even fetched.
      if (state.top_message_id < std::numeric_limits<std::int32_t>::max()) {
        plan.first_offset_id = state.top_message_id + 1;
      }
    }
  }
  rules.capacity =
      std::min(plan.read.page_size,
               rules.remaining_count.value_or(std::numeric_limits<std::uint64_t>::max()));
  return plan;
}

models::MessagePage make_page(const ReadPlan& plan, const HistoryWalk& walk,
                              std::vector<models::MessageRecord> records) {
  const WalkRules& rules = plan.rules;
  models::MessagePage page;
  page.chat = plan.chat.summary;
  page.since = rfc3339_utc(static_cast<std::int32_t>(rules.window.since));
  page.until = rfc3339_utc(static_cast<std::int32_t>(rules.window.until));
  page.unread_snapshot = rules.unread;
  if (!walk.complete()) {
    if (!walk.last_processed()) {
      throw mtproto::Error("Telegram message history made no progress; retry without cursor");
    }
    const models::ReadChatRequest& request = plan.read.request;
    MessageCursor cursor;
    cursor.chat_input = plan.read.chat;
    cursor.chat = page.chat;
    cursor.days_arg = request.days;
    cursor.since_arg = request.since;
    cursor.until_arg = request.until;
    cursor.since = rules.window.since;
    cursor.until = rules.window.until;
    cursor.offset_id = *walk.last_processed();
    cursor.count_arg = request.count;
    if (rules.remaining_count) cursor.remaining_count = *rules.remaining_count - records.size();
    cursor.unread = rules.unread;
    page.next_cursor = encode_token(kMessagesTokenKind, cursor);
  }
  page.complete = !page.next_cursor;
  page.messages = std::move(records);
  return page;
}

}  // namespace service
