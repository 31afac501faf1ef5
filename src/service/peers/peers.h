#pragma once

#include <cstdint>
#include <variant>

#include "models/chat_records.h"
#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/Peer.h"
#include "mtproto/tl/api/User.h"

// Telegram's peers as the service sees them: the marked peer ID that names a user, basic group
// or channel in one signed 64-bit number, and the chat summary of a user or chat object.
namespace service {

// One peer object of an answer, as Telegram sent it.
using PeerObject =
    std::variant<mtproto::tl::Ptr<mtproto::tl::User>, mtproto::tl::Ptr<mtproto::tl::Chat>>;

// The marked peer ID of a peer reference: users as they are, basic groups negated, channels
// below -10^12. Throws mtproto::Error for an ID that cannot be marked (zero, negative, or a
// channel ID that would overflow), since such an ID names no chat.
std::int64_t marked_peer_id(const mtproto::tl::Peer& peer);
std::int64_t marked_peer_id(const mtproto::tl::User& user);
std::int64_t marked_peer_id(const mtproto::tl::Chat& chat);
std::int64_t marked_peer_id(const PeerObject& peer);

// The chat summary of a user or chat object, without an unread count: users by first and last
// name, basic groups and supergroups as groups, broadcast channels as channels. Throws
// mtproto::Error when the object's ID names no chat.
models::ChatSummary summarize_peer(const PeerObject& peer);

}  // namespace service
