#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "mtproto/bytes.h"
#include "mtproto/store/records.h"

namespace mtproto::store {

namespace sqlite {
class Database;
}
struct Statements;

// The session database: data-center addresses and authorization keys, the home
// data center, the peer cache and the update state, in the fixed layout of
// telegram.session.
//
// Thread-safe: calls from several threads are serialised. Every call is
// synchronous and short (one indexed query), so coroutines call it directly.
// Errors are thrown as mtproto::Error carrying SQLite's message; the caller
// adds its own context.
class SessionStore {
 public:
  // Opens the database file at `path`, which must already exist: the store
  // never creates it, so the file keeps the private mode its creator gave it.
  // An empty file gets the tables; a file of an unknown layout version is refused.
  static std::shared_ptr<SessionStore> open(const std::filesystem::path& path);

  ~SessionStore();
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

  // Runs `body` as one transaction: every call on this store that `body` makes
  // joins it (also nested `transaction` calls), and no other thread sees or
  // interleaves with its writes. Committed when `body` returns, rolled back
  // when it throws. `body` must not suspend (no co_await inside).
  void transaction(const std::function<void()>& body);

  // The data center that holds the account. Every request asks for it, so it is read from the
  // file once and then kept until set_home_dc: no other writer can change it, since the session
  // lock keeps other processes out.
  std::optional<std::int32_t> home_dc() const;
  void set_home_dc(std::int32_t dc_id);

  // Known data centers, ordered by dc_id.
  std::vector<DcOption> dc_options() const;
  std::optional<DcOption> dc_option(std::int32_t dc_id) const;
  // Inserts or replaces the whole row, authorization key included.
  void put_dc_option(const DcOption& option);
  // Inserts or updates the addresses and keeps any authorization key.
  void set_dc_addresses(std::int32_t dc_id, std::string_view ipv4, std::string_view ipv6);
  // Stores (or with nullopt forgets) the key of a data center whose addresses
  // are stored; throws when there is no such row.
  void set_auth_key(std::int32_t dc_id, std::optional<ByteView> auth_key);

  // The peer cache, by marked peer ID.
  std::optional<PeerInfo> peer(std::int64_t peer_id) const;
  // The signed-in account: the row whose subtype has subtype::Self.
  std::optional<PeerInfo> self() const;
  // Inserts or replaces the peer's row, with two exceptions that keep a usable
  // access hash: a peer without a hash keeps the stored one, and a `min` peer
  // only fills in an unknown peer (without its hash) and never changes a row.
  // Putting a peer with subtype::Self clears that bit from every other row.
  void put_peer(const PeerInfo& peer, PeerSource source = PeerSource::Full);

  // The account's update state (one row at most).
  std::optional<UpdateState> update_state() const;
  // Replaces the whole state.
  void set_update_state(const UpdateState& state);
  // Changes pts, date and seq; a missing row is created with qts 0.
  void set_update_pts(std::int32_t pts, std::int32_t date, std::int32_t seq);
  // Changes qts; a missing row is created with zeros elsewhere.
  void set_update_qts(std::int32_t qts);

  // Per-channel update state, ordered by peer_id.
  std::vector<ChannelState> channel_states() const;
  std::optional<std::int32_t> channel_pts(std::int64_t channel_peer_id) const;
  // Inserts or replaces one channel's state.
  void put_channel_state(const ChannelState& state);
  // Replaces all channel states with `states`.
  void set_channel_states(std::span<const ChannelState> states);

 private:
  explicit SessionStore(std::unique_ptr<sqlite::Database> database);

  // Reentrant so that calls made inside `transaction` join it.
  mutable std::recursive_mutex mutex_;
  int transaction_depth_ = 0;
  // The committed home data center once read; filled only outside transactions, so a rolled
  // back change is never kept.
  mutable std::optional<std::optional<std::int32_t>> committed_home_dc_;
  std::unique_ptr<sqlite::Database> database_;
  std::unique_ptr<Statements> statements_;
};

}  // namespace mtproto::store
