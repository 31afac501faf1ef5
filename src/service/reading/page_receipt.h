#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <vector>

#include "models/message_records.h"
#include "mtproto/net/client.h"
#include "service/peers/chat_access.h"

// The read receipt that follows every non-empty page of a read.
namespace service {

inline constexpr std::chrono::seconds kReadReceiptTimeout{45};

// The greatest message ID of a non-empty page: the receipt marks the chat read through it.
// Throws mtproto::Error when a record has an ID below 1.
std::int32_t read_boundary(const std::vector<models::MessageRecord>& records);

// Marks the chat read through `boundary` and returns once Telegram confirmed it. The receipt may
// take `timeout`. When its answer is lost (the wait timed out or the connection failed, as
// opposed to an answer or an RPC error), Telegram may still have applied it: the chat state is
// asked once more, and a read boundary that already reaches `boundary` counts as confirmed.
// Throws mtproto::Error "Cannot confirm the read receipt for this message page" with the
// receipt's failure as its cause; errors of making the request pass up as they are.
asio::awaitable<void> confirm_read_receipt(mtproto::net::Client client, ChatAccess access,
                                           std::int32_t boundary,
                                           std::chrono::steady_clock::duration timeout);

}  // namespace service
