#include "service/peers/peer_map.h"

#include <utility>

#include "mtproto/error.h"

namespace service {

namespace tl = mtproto::tl;

PeerMap::PeerMap(const std::vector<tl::Ptr<tl::User>>& users,
                 const std::vector<tl::Ptr<tl::Chat>>& chats) {
  for (const auto& user : users) add(user);
  for (const auto& chat : chats) add(chat);
}

void PeerMap::add(PeerObject peer) {
  const bool present = std::visit([](const auto& object) { return object != nullptr; }, peer);
  if (!present) return;
  std::int64_t marked_id = 0;
  try {
    marked_id = marked_peer_id(peer);
  } catch (const mtproto::Error&) {
    return;
  }
  peers_.emplace(marked_id, std::move(peer));
}

const PeerObject* PeerMap::find(std::int64_t marked_id) const {
  const auto found = peers_.find(marked_id);
  return found == peers_.end() ? nullptr : &found->second;
}

}  // namespace service
