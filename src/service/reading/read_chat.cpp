#include <chrono>
#include <utility>

#include "service/chat_state/unread_snapshot.h"
#include "service/reading/page_receipt.h"
#include "service/reading/read_plan.h"
#include "service/reading/walk_history.h"
#include "service/resolve/find_chat_access.h"
#include "service/service.h"

namespace service {

namespace {

// The chat of a read: resolved from the request's text on a first page; on a continued one the
// cursor's summary, whose access reference is looked up again. `read` is lent: the one caller
// awaits this at once.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<ResolvedChat> chat_of(mtproto::net::Client client, const CheckedRead& read) {
  if (!read.cursor) co_return co_await resolve_chat(std::move(client), read.chat);
  models::ChatSummary summary = continued_chat(*read.cursor);
  const ChatAccess access = co_await find_chat_access(std::move(client), summary.id);
  co_return ResolvedChat{std::move(summary), access};
}

}  // namespace

asio::awaitable<models::MessagePage> Service::read_chat(models::ReadChatRequest request) {
  CheckedRead read = check_read_request(std::move(request), std::chrono::system_clock::now());

  const Locked locked = co_await lock();
  const auth::Telegram* telegram = co_await client(*locked.state);
  const mtproto::net::Client& client = telegram->client();

  ResolvedChat chat = co_await chat_of(client, read);
  // Asked on every page: it refuses chats whose receipts cannot be sent before any history.
  const models::UnreadSnapshot state =
      co_await fetch_unread_snapshot(client, chat.access.marked_id, chat.access.access_hash);
  const ReadPlan plan =
      plan_read(std::move(read), std::move(chat), state, std::chrono::system_clock::now());

  const HistoryOffset start{plan.first_offset_id,
                            static_cast<std::int32_t>(plan.rules.window.until), 0};
  WalkedHistory walked = co_await walk_history(client, plan.chat.access, plan.chat.summary.id,
                                               plan.rules, start, kHistoryRequestTimeout);
  models::MessagePage page = make_page(plan, walked.walk, std::move(walked.records));
  if (!page.messages.empty()) {
    const std::int32_t boundary = read_boundary(page.messages);
    co_await confirm_read_receipt(client, plan.chat.access, boundary, kReadReceiptTimeout);
    page.read_through_message_id = boundary;
  }
  co_return page;
}

}  // namespace service
