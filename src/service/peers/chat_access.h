#pragma once

#include <cstdint>

#include "mtproto/tl/object.h"

namespace mtproto::tl {
struct InputPeer;
struct InputUser;
struct InputChannel;
}  // namespace mtproto::tl

// What a request needs to name one chat: its marked peer ID and access hash, and the input
// objects made from them.
namespace service {

enum class PeerKind { User, BasicGroup, Channel };

// The kind of a marked peer ID: users positive, basic groups down to -999999999999, channels
// below that.
PeerKind peer_kind(std::int64_t marked_id);

// The ID Telegram's input objects carry: a user's as it is, a basic group's negated back, a
// channel's without the 10^12 offset.
std::int64_t bare_peer_id(std::int64_t marked_id);

// The access reference of a chat; basic groups need no hash and carry 0.
struct ChatAccess {
  std::int64_t marked_id = 0;
  std::int64_t access_hash = 0;

  bool operator==(const ChatAccess&) const = default;
};

// `inputPeerUser`, `inputPeerChat` or `inputPeerChannel` by the kind of the marked ID.
mtproto::tl::Ptr<mtproto::tl::InputPeer> input_peer(const ChatAccess& access);
// `inputUser` of a user's access and `inputChannel` of a channel's; callers pick by peer_kind,
// and any other kind is a broken invariant.
mtproto::tl::Ptr<mtproto::tl::InputUser> input_user(const ChatAccess& access);
mtproto::tl::Ptr<mtproto::tl::InputChannel> input_channel(const ChatAccess& access);

}  // namespace service
