#include "service/reading/page_receipt.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "mtproto/async/timeout.h"
#include "mtproto/error.h"
#include "service/chat_state/read_receipt.h"
#include "service/chat_state/unread_snapshot.h"

namespace service {

namespace {

constexpr const char* kCannotConfirm = "Cannot confirm the read receipt for this message page";

// A sent receipt: Telegram's answer, or why none arrived.
struct Delivery {
  std::optional<ReadReceiptAnswer> answer;
  std::optional<mtproto::Error> lost;
};

asio::awaitable<Delivery> deliver(mtproto::net::Client client, ReadHistoryRequest request,
                                  std::chrono::steady_clock::duration timeout) {
  Delivery delivery;
  try {
    delivery.answer = co_await mtproto::async::with_timeout(
        deliver_read_receipt(std::move(client), std::move(request)), timeout,
        "Telegram read receipt timed out");
  } catch (const mtproto::Error& error) {
    // An RPC error is Telegram's answer: the receipt was refused and changed nothing.
    if (error.rpc()) throw error.with_context(kCannotConfirm);
    delivery.lost = error;
  }
  co_return delivery;
}

// Whether Telegram's read state already reaches `boundary`; false when it cannot be asked
// either, as the receipt's own failure is what the caller reports then.
asio::awaitable<bool> read_state_reaches(mtproto::net::Client client, ChatAccess access,
                                         std::int32_t boundary) {
  try {
    const models::UnreadSnapshot state =
        co_await fetch_unread_snapshot(std::move(client), access.marked_id, access.access_hash);
    co_return state.read_inbox_max_id >= boundary;
  } catch (const mtproto::Error&) {
    co_return false;
  }
}

}  // namespace

std::int32_t read_boundary(const std::vector<models::MessageRecord>& records) {
  std::int32_t boundary = 0;
  for (const auto& record : records) {
    if (record.id < 1) {
      throw mtproto::Error("Cannot confirm a message page containing an invalid message ID");
    }
    boundary = std::max(boundary, record.id);
  }
  return boundary;
}

asio::awaitable<void> confirm_read_receipt(mtproto::net::Client client, ChatAccess access,
                                           std::int32_t boundary,
                                           std::chrono::steady_clock::duration timeout) {
  ReadHistoryRequest request = read_history_request(access.marked_id, access.access_hash, boundary);
  const Delivery delivery = co_await deliver(client, std::move(request), timeout);
  if (delivery.answer) {
    try {
      judge_read_receipt(*delivery.answer);
    } catch (const mtproto::Error& error) {
      throw error.with_context(kCannotConfirm);
    }
    co_return;
  }
  // The answer was lost on the way: Telegram may have applied the receipt all the same.
  if (co_await read_state_reaches(std::move(client), access, boundary)) co_return;
  throw delivery.lost->with_context(kCannotConfirm);
}

}  // namespace service
