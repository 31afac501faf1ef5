#pragma once

#include <cstdint>
#include <string_view>

#include "models/message_records.h"
#include "mtproto/tl/api/Message.h"
#include "service/peers/peer_map.h"

namespace service {

// The marked ID that stands for the signed-in user when Telegram leaves the sender of an
// outgoing private message out. It lies past every real user ID, so the peer map never holds
// it; its typed chat ID is user:1099511627776.
inline constexpr std::int64_t kSelfMarkedId = std::int64_t{1} << 40;

// The record of one message of a history answer (`message`, `messageService` or
// `messageEmpty`). `chat` is the typed chat ID of the chat being read (it goes into asset IDs);
// `peers` are the users and chats of the same answer, where sender names are looked up.
// Throws mtproto::Error when an asset token cannot be made or Telegram named a sender that no
// typed chat ID can name.
models::MessageRecord message_record(std::string_view chat, const mtproto::tl::Message& message,
                                     const PeerMap& peers);

}  // namespace service
