#include <chrono>
#include <utility>

#include "mtproto/async/timeout.h"
#include "mtproto/error.h"
#include "mtproto/tl/api/contacts_ResolvedPeer.h"
#include "mtproto/tl/api/functions/contacts_resolveUsername.h"
#include "service/listing/peer_cache.h"
#include "service/peers/peer_map.h"
#include "service/resolve/resolve_chat.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

constexpr std::chrono::seconds kUsernameLookupTimeout{45};
constexpr const char* kNotFound = "Telegram username was not found";

asio::awaitable<tl::Ptr<tl::contacts_ResolvedPeer>> look_up(mtproto::net::Client client,
                                                            std::string username) {
  tl::contacts_resolveUsername request;
  request.username = std::move(username);
  try {
    co_return co_await client.invoke(request);
  } catch (const mtproto::Error& error) {
    if (error.rpc() && error.rpc()->name == "USERNAME_NOT_OCCUPIED")
      throw mtproto::Error(kNotFound);
    throw;
  }
}

}  // namespace

asio::awaitable<ResolvedChat> resolve_username(mtproto::net::Client client, std::string username) {
  if (username.empty()) throw mtproto::Error("Username cannot be empty");
  const auto answer = co_await mtproto::async::with_timeout(look_up(client, std::move(username)),
                                                            kUsernameLookupTimeout,
                                                            "Telegram username lookup timed out");
  const auto* resolved = tl::as<tl::contacts_resolvedPeer>(answer);
  if (resolved == nullptr || resolved->peer == nullptr) throw mtproto::Error(kNotFound);
  // Cached as a listing caches them, so that continued reads and media downloads of this chat
  // find its access without walking the dialog list.
  cache_peers(*client.store(), resolved->users, resolved->chats);
  const PeerMap peers(resolved->users, resolved->chats);
  const PeerObject* peer = peers.find(marked_peer_id(*resolved->peer));
  if (peer == nullptr) throw mtproto::Error(kNotFound);
  const auto access = peer_access(*client.store(), *peer);
  if (!access) throw mtproto::Error("Telegram did not provide access to this username");
  co_return ResolvedChat{summarize_peer(*peer), *access};
}

}  // namespace service
