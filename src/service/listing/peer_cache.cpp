#include "service/listing/peer_cache.h"

#include "mtproto/error.h"
#include "mtproto/store/session_store.h"
#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/User.h"

namespace service {

namespace tl = mtproto::tl;
namespace store = mtproto::store;

namespace {

struct CacheEntry {
  store::PeerInfo info;
  store::PeerSource source = store::PeerSource::Full;
};

std::optional<std::int64_t> bits_or_none(std::int64_t bits) {
  if (bits == 0) return std::nullopt;
  return bits;
}

std::optional<std::int64_t> channel_bits(bool megagroup, bool broadcast, bool gigagroup) {
  std::int64_t bits = 0;
  if (megagroup) bits |= store::subtype::Supergroup;
  if (broadcast) bits |= store::subtype::Broadcast;
  if (gigagroup) bits |= store::subtype::Gigagroup;
  return bits_or_none(bits);
}

store::PeerSource source_of(bool min) {
  return min ? store::PeerSource::Min : store::PeerSource::Full;
}

std::optional<CacheEntry> cache_entry(const tl::User& object, std::int64_t marked_id) {
  const auto* user = tl::as<tl::user>(&object);
  if (user == nullptr) return std::nullopt;
  std::int64_t bits = 0;
  if (user->self) bits |= store::subtype::Self;
  if (user->bot) bits |= store::subtype::Bot;
  return CacheEntry{{marked_id, user->access_hash, bits_or_none(bits)}, source_of(user->min)};
}

std::optional<CacheEntry> cache_entry(const tl::Chat& object, std::int64_t marked_id) {
  if (const auto* channel = tl::as<tl::channel>(&object)) {
    return CacheEntry{{marked_id, channel->access_hash,
                       channel_bits(channel->megagroup, channel->broadcast, channel->gigagroup)},
                      source_of(channel->min)};
  }
  if (const auto* forbidden = tl::as<tl::channelForbidden>(&object)) {
    return CacheEntry{{marked_id, forbidden->access_hash,
                       channel_bits(forbidden->megagroup, forbidden->broadcast, false)}};
  }
  // Basic groups in every form: they are named without an access hash.
  return CacheEntry{{marked_id, std::int64_t{0}, std::nullopt}};
}

template <class Object>
void put(store::SessionStore& cache, const tl::Ptr<Object>& object) {
  if (object == nullptr) return;
  std::int64_t marked_id = 0;
  try {
    marked_id = marked_peer_id(*object);
  } catch (const mtproto::Error&) {
    return;  // nothing can ever ask for a peer no typed chat ID names
  }
  if (const auto entry = cache_entry(*object, marked_id)) {
    cache.put_peer(entry->info, entry->source);
  }
}

bool is_min(const PeerObject& peer) {
  if (const auto* user = std::get_if<tl::Ptr<tl::User>>(&peer)) {
    const auto* full = tl::as<tl::user>(*user);
    return full != nullptr && full->min;
  }
  const auto* channel = tl::as<tl::channel>(std::get<tl::Ptr<tl::Chat>>(peer));
  return channel != nullptr && channel->min;
}

// The access hash an object carries itself, if it may be used.
std::optional<std::int64_t> own_hash(const PeerObject& peer) {
  if (is_min(peer)) return std::nullopt;
  if (const auto* user = std::get_if<tl::Ptr<tl::User>>(&peer)) {
    if (const auto* full = tl::as<tl::user>(*user)) return full->access_hash;
    return std::nullopt;
  }
  const auto& chat = std::get<tl::Ptr<tl::Chat>>(peer);
  if (const auto* channel = tl::as<tl::channel>(chat)) return channel->access_hash;
  if (const auto* forbidden = tl::as<tl::channelForbidden>(chat)) return forbidden->access_hash;
  return std::nullopt;
}

}  // namespace

void cache_peers(store::SessionStore& cache, const std::vector<tl::Ptr<tl::User>>& users,
                 const std::vector<tl::Ptr<tl::Chat>>& chats) {
  cache.transaction([&] {
    for (const auto& user : users) put(cache, user);
    for (const auto& chat : chats) put(cache, chat);
  });
}

std::optional<ChatAccess> cached_access(const store::SessionStore& cache, std::int64_t marked_id) {
  const auto row = cache.peer(marked_id);
  if (!row) return std::nullopt;
  if (peer_kind(marked_id) == PeerKind::BasicGroup) return ChatAccess{marked_id, 0};
  if (!row->hash) return std::nullopt;
  return ChatAccess{marked_id, *row->hash};
}

std::optional<ChatAccess> peer_access(const store::SessionStore& cache, const PeerObject& peer) {
  const std::int64_t marked_id = marked_peer_id(peer);
  if (peer_kind(marked_id) == PeerKind::BasicGroup) return ChatAccess{marked_id, 0};
  if (const auto hash = own_hash(peer)) return ChatAccess{marked_id, *hash};
  return cached_access(cache, marked_id);
}

}  // namespace service
