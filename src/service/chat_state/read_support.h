#pragma once

#include <cstdint>
#include <vector>

#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/User.h"

namespace service {

// Returns when a read receipt can be sent for the chat with `marked_id`, judged by the full
// record of that chat among the users and chats of a chat-state answer. Throws mtproto::Error
// for the signed-in user's reserved ID, for forums, monoforums and bots that show topics (their
// receipts are per topic), and when no full record of the chat is there (missing, empty,
// forbidden or `min`).
void ensure_supported_read_peer(std::int64_t marked_id,
                                const std::vector<mtproto::tl::Ptr<mtproto::tl::User>>& users,
                                const std::vector<mtproto::tl::Ptr<mtproto::tl::Chat>>& chats);

}  // namespace service
