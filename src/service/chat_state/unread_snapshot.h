#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>

#include "models/message_records.h"
#include "mtproto/net/client.h"
#include "mtproto/tl/api/messages_PeerDialogs.h"

namespace service {

inline constexpr std::chrono::seconds kChatStateTimeout{45};

// The unread state of one chat from its dialog in a chat-state answer, after checking that a
// read receipt can be sent for it (ensure_supported_read_peer). Throws mtproto::Error when the
// chat is refused, its dialog is missing or its numbers are negative.
models::UnreadSnapshot unread_snapshot_of(const mtproto::tl::messages_peerDialogs& answer,
                                          std::int64_t marked_id);

// Asks Telegram for the chat's dialog (`messages.getPeerDialogs`, 45 s) and returns its unread
// state as unread_snapshot_of does. Throws mtproto::Error, the library's errors as they are.
asio::awaitable<models::UnreadSnapshot> fetch_unread_snapshot(mtproto::net::Client client,
                                                              std::int64_t marked_id,
                                                              std::int64_t access_hash);

}  // namespace service
