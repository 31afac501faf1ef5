#include "support/tl_builders.h"

#include <utility>

namespace test_support {

namespace tl = mtproto::tl;

tl::Ptr<tl::Peer> peer_user(std::int64_t id) {
  auto peer = tl::make<tl::peerUser>();
  peer->user_id = id;
  return peer;
}

tl::Ptr<tl::Peer> peer_chat(std::int64_t id) {
  auto peer = tl::make<tl::peerChat>();
  peer->chat_id = id;
  return peer;
}

tl::Ptr<tl::Peer> peer_channel(std::int64_t id) {
  auto peer = tl::make<tl::peerChannel>();
  peer->channel_id = id;
  return peer;
}

tl::Ptr<tl::User> user(std::int64_t id, std::optional<std::string> first,
                       std::optional<std::string> last, std::optional<std::string> username) {
  auto object = tl::make<tl::user>();
  object->id = id;
  object->first_name = std::move(first);
  object->last_name = std::move(last);
  object->username = std::move(username);
  return object;
}

tl::Ptr<tl::Chat> channel(std::int64_t id, std::string title, std::optional<std::string> username,
                          bool broadcast) {
  auto object = tl::make<tl::channel>();
  object->id = id;
  object->title = std::move(title);
  object->username = std::move(username);
  object->broadcast = broadcast;
  object->megagroup = !broadcast;
  return object;
}

tl::Ptr<tl::Chat> basic_group(std::int64_t id, std::string title) {
  auto object = tl::make<tl::chat>();
  object->id = id;
  object->title = std::move(title);
  return object;
}

}  // namespace test_support
