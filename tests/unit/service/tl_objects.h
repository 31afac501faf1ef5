#pragma once

#include <cstdint>
#include <string>

#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/Peer.h"

// Small TL objects that several service tests build.
namespace service::tl_objects {

inline mtproto::tl::Ptr<mtproto::tl::Peer> peer_user(std::int64_t id) {
  auto peer = mtproto::tl::make<mtproto::tl::peerUser>();
  peer->user_id = id;
  return peer;
}

inline mtproto::tl::Ptr<mtproto::tl::Peer> peer_chat(std::int64_t id) {
  auto peer = mtproto::tl::make<mtproto::tl::peerChat>();
  peer->chat_id = id;
  return peer;
}

inline mtproto::tl::Ptr<mtproto::tl::Peer> peer_channel(std::int64_t id) {
  auto peer = mtproto::tl::make<mtproto::tl::peerChannel>();
  peer->channel_id = id;
  return peer;
}

inline mtproto::tl::Ptr<mtproto::tl::Chat> basic_group(std::int64_t id, std::string title = "") {
  auto chat = mtproto::tl::make<mtproto::tl::chat>();
  chat->id = id;
  chat->title = std::move(title);
  return chat;
}

}  // namespace service::tl_objects
