#include "service/peers/chat_access.h"

#include "mtproto/check.h"
#include "mtproto/tl/api/InputChannel.h"
#include "mtproto/tl/api/InputPeer.h"
#include "mtproto/tl/api/InputUser.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

constexpr std::int64_t kChannelOffset = 1'000'000'000'000;
constexpr std::int64_t kMaxChat = 999'999'999'999;

}  // namespace

PeerKind peer_kind(std::int64_t marked_id) {
  if (marked_id > 0) return PeerKind::User;
  if (marked_id >= -kMaxChat) return PeerKind::BasicGroup;
  return PeerKind::Channel;
}

std::int64_t bare_peer_id(std::int64_t marked_id) {
  switch (peer_kind(marked_id)) {
    case PeerKind::User:
      return marked_id;
    case PeerKind::BasicGroup:
      return -marked_id;
    case PeerKind::Channel:
      break;
  }
  return -marked_id - kChannelOffset;
}

tl::Ptr<tl::InputPeer> input_peer(const ChatAccess& access) {
  const std::int64_t id = bare_peer_id(access.marked_id);
  switch (peer_kind(access.marked_id)) {
    case PeerKind::User: {
      auto user = tl::make<tl::inputPeerUser>();
      user->user_id = id;
      user->access_hash = access.access_hash;
      return user;
    }
    case PeerKind::BasicGroup: {
      auto chat = tl::make<tl::inputPeerChat>();
      chat->chat_id = id;
      return chat;
    }
    case PeerKind::Channel:
      break;
  }
  auto channel = tl::make<tl::inputPeerChannel>();
  channel->channel_id = id;
  channel->access_hash = access.access_hash;
  return channel;
}

tl::Ptr<tl::InputUser> input_user(const ChatAccess& access) {
  VINTORAK_CHECK(peer_kind(access.marked_id) == PeerKind::User, "input_user of a non-user");
  auto user = tl::make<tl::inputUser>();
  user->user_id = bare_peer_id(access.marked_id);
  user->access_hash = access.access_hash;
  return user;
}

tl::Ptr<tl::InputChannel> input_channel(const ChatAccess& access) {
  VINTORAK_CHECK(peer_kind(access.marked_id) == PeerKind::Channel,
                 "input_channel of a chat that is no channel");
  auto channel = tl::make<tl::inputChannel>();
  channel->channel_id = bare_peer_id(access.marked_id);
  channel->access_hash = access.access_hash;
  return channel;
}

}  // namespace service
