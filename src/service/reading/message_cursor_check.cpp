// The check of a `messages` cursor against the request it continues. The cursor record lives
// with the token payloads; what its fields must satisfy is the read's business.
#include "mtproto/error.h"
#include "service/peers/chat_id.h"
#include "service/reading/dates.h"
#include "service/tokens/cursors.h"

namespace service {

namespace {

constexpr const char* kCountInconsistent = "Message cursor count is missing or inconsistent";

}  // namespace

void MessageCursor::validate(const models::ReadChatRequest& request,
                             std::string_view trimmed_chat) const {
  if (v != 1 || chat_input != trimmed_chat || days_arg != request.days ||
      since_arg != request.since || until_arg != request.until || count_arg != request.count ||
      unread.has_value() != request.unread) {
    throw mtproto::Error(
        "Message cursor does not match chat/count/unread/date arguments; reuse the original "
        "arguments");
  }
  if (offset_id < 1 || since >= until) throw mtproto::Error("Invalid message cursor");
  if (since < 0 || until > kLatestTelegramDate) {
    throw mtproto::Error("Message cursor date is outside Telegram's range");
  }
  if (count_arg) {
    if (!remaining_count) throw mtproto::Error(kCountInconsistent);
    if (*remaining_count < 1 || *remaining_count > *count_arg) {
      throw mtproto::Error("Invalid remaining message count");
    }
  } else if (remaining_count) {
    throw mtproto::Error(kCountInconsistent);
  }
  if (unread &&
      (unread->read_inbox_max_id < 0 || unread->top_message_id < 0 || unread->unread_count < 0)) {
    throw mtproto::Error("Invalid Telegram unread state");
  }
  if (!parse_chat_id(chat.id)) throw mtproto::Error("Invalid message cursor chat");
}

}  // namespace service
