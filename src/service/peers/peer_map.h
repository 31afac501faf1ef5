#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "service/peers/peers.h"

namespace service {

// The users and chats that came with one Telegram answer, keyed by marked peer ID. Names of
// message senders are looked up here and nowhere else, so a record shows what that answer said.
class PeerMap {
 public:
  PeerMap() = default;
  PeerMap(const std::vector<mtproto::tl::Ptr<mtproto::tl::User>>& users,
          const std::vector<mtproto::tl::Ptr<mtproto::tl::Chat>>& chats);

  // Adds one object; the first object of a marked ID stays. An object whose ID names no chat is
  // left out, as nothing can ask for it.
  void add(PeerObject peer);

  // The object of a marked peer ID, or null when the answer did not carry it.
  const PeerObject* find(std::int64_t marked_id) const;

 private:
  std::unordered_map<std::int64_t, PeerObject> peers_;
};

}  // namespace service
