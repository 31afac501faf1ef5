#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <variant>

#include "mtproto/net/client.h"
#include "mtproto/tl/api/functions/channels_readHistory.h"
#include "mtproto/tl/api/functions/messages_readHistory.h"

namespace service {

// The read receipt of one chat: `channels.readHistory` for channels and supergroups,
// `messages.readHistory` for users and basic groups.
using ReadHistoryRequest =
    std::variant<mtproto::tl::messages_readHistory, mtproto::tl::channels_readHistory>;

// The receipt that marks the chat read through `max_id`. Throws mtproto::Error for a max_id of
// 0 or below.
ReadHistoryRequest read_history_request(std::int64_t marked_id, std::int64_t access_hash,
                                        std::int32_t max_id);

// Telegram's answer to a receipt before it is judged: `messages.readHistory` answers with the
// affected messages, `channels.readHistory` with a Bool.
using ReadReceiptAnswer = std::variant<mtproto::tl::messages_readHistory::Result,
                                       mtproto::tl::channels_readHistory::Result>;

// Sends the receipt and returns the answer as it came. Throws the library's errors only, so a
// caller can tell a receipt that Telegram answered from one whose answer never arrived. It has
// no timeout of its own; the caller races it with its own.
asio::awaitable<ReadReceiptAnswer> deliver_read_receipt(mtproto::net::Client client,
                                                        ReadHistoryRequest request);

// Throws mtproto::Error unless the answer confirms the receipt: a channel's `boolFalse` or an
// answer of another kind is an error.
void judge_read_receipt(const ReadReceiptAnswer& answer);

// Sends the receipt and judges the answer, without a timeout of its own.
asio::awaitable<void> send_read_receipt(mtproto::net::Client client, ReadHistoryRequest request);

}  // namespace service
