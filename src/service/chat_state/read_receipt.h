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

// Sends the receipt and judges the answer: a channel's `boolFalse` is an error. It has no
// timeout of its own; the caller races it with its own.
asio::awaitable<void> send_read_receipt(mtproto::net::Client client, ReadHistoryRequest request);

}  // namespace service
