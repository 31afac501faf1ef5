#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "service/peers/chat_access.h"
#include "service/peers/peers.h"

namespace mtproto::store {
class SessionStore;
}

// The session store's peer cache as the chat service uses it: every user and chat an answer
// brings is written there, and access references are read back from it.
namespace service {

// Writes the users and chats of one answer into the peer cache in one transaction. A `min`
// object only fills in a peer the cache does not know, so its hash never replaces a usable one;
// an empty user carries nothing and is left out, and so is an object whose ID names no chat.
// Store errors are thrown as they are.
void cache_peers(mtproto::store::SessionStore& store,
                 const std::vector<mtproto::tl::Ptr<mtproto::tl::User>>& users,
                 const std::vector<mtproto::tl::Ptr<mtproto::tl::Chat>>& chats);

// The cached access reference of a marked peer ID: any cached basic group, or a user or
// channel whose access hash is known.
std::optional<ChatAccess> cached_access(const mtproto::store::SessionStore& store,
                                        std::int64_t marked_id);

// The access reference of a peer object: basic groups need none; a user or channel gives its
// own hash unless it is a `min` object or has none, and then the cache is asked.
std::optional<ChatAccess> peer_access(const mtproto::store::SessionStore& store,
                                      const PeerObject& peer);

}  // namespace service
