#include "mtproto/store/session_store.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "mtproto/error.h"
#include "mtproto/store/schema.h"
#include "mtproto/store/sqlite.h"

namespace mtproto::store {

namespace {

// A statement prepared the first time it runs, then kept. A process runs only a few of the
// store's statements, and preparing one costs far more than running it; that the tables and
// columns are there is checked once when the file is opened (ensure_layout).
class LazyStatement {
 public:
  LazyStatement(sqlite::Database& database, const char* sql) : database_(database), sql_(sql) {}

  // Callers hold the store's mutex.
  sqlite::Statement& get() {
    if (!statement_) statement_.emplace(database_, sql_);
    return *statement_;
  }

 private:
  sqlite::Database& database_;
  const char* sql_;
  std::optional<sqlite::Statement> statement_{};
};

}  // namespace

// Every statement the store runs.
struct Statements {
  explicit Statements(sqlite::Database& database) : db(database) {}

  sqlite::Database& db;

  LazyStatement select_home_dc{db, "SELECT dc_id FROM dc_home LIMIT 1"};
  LazyStatement delete_home_dc{db, "DELETE FROM dc_home"};
  LazyStatement insert_home_dc{db, "INSERT INTO dc_home (dc_id) VALUES (?1)"};

  LazyStatement select_dc_options{
      db, "SELECT dc_id, ipv4, ipv6, auth_key FROM dc_option ORDER BY dc_id"};
  LazyStatement select_dc_option{
      db, "SELECT dc_id, ipv4, ipv6, auth_key FROM dc_option WHERE dc_id = ?1"};
  LazyStatement replace_dc_option{
      db, "INSERT OR REPLACE INTO dc_option (dc_id, ipv4, ipv6, auth_key) VALUES (?1, ?2, ?3, ?4)"};
  LazyStatement upsert_dc_addresses{
      db,
      "INSERT INTO dc_option (dc_id, ipv4, ipv6, auth_key) VALUES (?1, ?2, ?3, NULL) "
      "ON CONFLICT (dc_id) DO UPDATE SET ipv4 = excluded.ipv4, ipv6 = excluded.ipv6"};
  LazyStatement update_auth_key{db, "UPDATE dc_option SET auth_key = ?2 WHERE dc_id = ?1"};

  LazyStatement select_peer{db, "SELECT peer_id, hash, subtype FROM peer_info WHERE peer_id = ?1"};
  LazyStatement select_self{db,
                            "SELECT peer_id, hash, subtype FROM peer_info WHERE subtype & 1 = 1 "
                            "ORDER BY peer_id LIMIT 1"};
  LazyStatement upsert_full_peer{
      db,
      "INSERT INTO peer_info (peer_id, hash, subtype) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (peer_id) DO UPDATE SET "
      "hash = coalesce(excluded.hash, peer_info.hash), subtype = excluded.subtype"};
  LazyStatement insert_min_peer{
      db,
      "INSERT INTO peer_info (peer_id, hash, subtype) VALUES (?1, NULL, ?2) "
      "ON CONFLICT (peer_id) DO NOTHING"};
  LazyStatement clear_other_self{db,
                                 "UPDATE peer_info SET subtype = nullif(subtype & ~1, 0) "
                                 "WHERE subtype & 1 = 1 AND peer_id <> ?1"};

  LazyStatement select_update_state{db, "SELECT pts, qts, date, seq FROM update_state LIMIT 1"};
  LazyStatement delete_update_state{db, "DELETE FROM update_state"};
  LazyStatement insert_update_state{
      db, "INSERT INTO update_state (pts, qts, date, seq) VALUES (?1, ?2, ?3, ?4)"};
  LazyStatement update_pts{db, "UPDATE update_state SET pts = ?1, date = ?2, seq = ?3"};
  LazyStatement update_qts{db, "UPDATE update_state SET qts = ?1"};

  LazyStatement select_channel_states{db,
                                      "SELECT peer_id, pts FROM channel_state ORDER BY peer_id"};
  LazyStatement select_channel_pts{db, "SELECT pts FROM channel_state WHERE peer_id = ?1"};
  LazyStatement replace_channel_state{
      db, "INSERT OR REPLACE INTO channel_state (peer_id, pts) VALUES (?1, ?2)"};
  LazyStatement delete_channel_states{db, "DELETE FROM channel_state"};
};

namespace {

std::int32_t to_int32(std::int64_t value, const char* name) {
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    throw Error(std::string("session database holds a malformed value in ") + name);
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t int32_column(const sqlite::Statement& row, int column, const char* name) {
  return to_int32(row.integer(column, name), name);
}

DcOption read_dc_option(const sqlite::Statement& row) {
  DcOption option{int32_column(row, 0, "dc_option.dc_id"), row.text(1, "dc_option.ipv4"),
                  row.text(2, "dc_option.ipv6"), row.optional_blob(3, "dc_option.auth_key")};
  if (option.auth_key && option.auth_key->size() != auth_key_size) {
    throw Error("session database holds a malformed value in dc_option.auth_key");
  }
  return option;
}

PeerInfo read_peer(const sqlite::Statement& row) {
  return PeerInfo{row.integer(0, "peer_info.peer_id"), row.optional_integer(1, "peer_info.hash"),
                  row.optional_integer(2, "peer_info.subtype")};
}

void check_auth_key(std::optional<ByteView> auth_key) {
  if (auth_key && auth_key->size() != auth_key_size) {
    throw Error("an authorization key must be 256 bytes long");
  }
}

std::optional<ByteView> view(const std::optional<Bytes>& bytes) {
  if (!bytes) return std::nullopt;
  return ByteView(*bytes);
}

}  // namespace

std::shared_ptr<SessionStore> SessionStore::open(const std::filesystem::path& path) {
  auto database = std::make_unique<sqlite::Database>(path);
  ensure_layout(*database);
  return std::shared_ptr<SessionStore>(new SessionStore(std::move(database)));
}

SessionStore::SessionStore(std::unique_ptr<sqlite::Database> database)
    : database_(std::move(database)), statements_(std::make_unique<Statements>(*database_)) {}

// Statements are finalized before the database closes (member order).
SessionStore::~SessionStore() = default;

void SessionStore::transaction(const std::function<void()>& body) {
  std::lock_guard lock(mutex_);
  const bool outermost = transaction_depth_ == 0;
  // A savepoint lets a nested transaction fail alone while its caller goes on.
  database_->execute(outermost ? "BEGIN IMMEDIATE" : "SAVEPOINT nested");
  ++transaction_depth_;
  try {
    body();
  } catch (...) {
    --transaction_depth_;
    if (outermost) {
      database_->rollback();
    } else {
      try {
        database_->execute("ROLLBACK TO nested");
        database_->execute("RELEASE nested");
      } catch (const Error&) {
        // The outer transaction reports its own failure when it commits.
      }
    }
    throw;
  }
  --transaction_depth_;
  try {
    database_->execute(outermost ? "COMMIT" : "RELEASE nested");
  } catch (...) {
    if (outermost) database_->rollback();
    throw;
  }
}

std::optional<std::int32_t> SessionStore::home_dc() const {
  std::lock_guard lock(mutex_);
  if (committed_home_dc_) return *committed_home_dc_;
  std::optional<std::int32_t> dc_id;
  {
    auto& statement = statements_->select_home_dc.get();
    sqlite::ResetOnExit reset(statement);
    if (statement.step()) dc_id = int32_column(statement, 0, "dc_home.dc_id");
  }
  if (transaction_depth_ == 0) committed_home_dc_ = dc_id;
  return dc_id;
}

void SessionStore::set_home_dc(std::int32_t dc_id) {
  std::lock_guard lock(mutex_);
  committed_home_dc_.reset();
  transaction([&] {
    statements_->delete_home_dc.get().run();
    auto& insert = statements_->insert_home_dc.get();
    insert.bind(1, std::int64_t{dc_id});
    insert.run();
  });
}

std::vector<DcOption> SessionStore::dc_options() const {
  std::lock_guard lock(mutex_);
  auto& statement = statements_->select_dc_options.get();
  sqlite::ResetOnExit reset(statement);
  std::vector<DcOption> options;
  while (statement.step()) options.push_back(read_dc_option(statement));
  return options;
}

std::optional<DcOption> SessionStore::dc_option(std::int32_t dc_id) const {
  std::lock_guard lock(mutex_);
  auto& statement = statements_->select_dc_option.get();
  sqlite::ResetOnExit reset(statement);
  statement.bind(1, std::int64_t{dc_id});
  if (!statement.step()) return std::nullopt;
  return read_dc_option(statement);
}

void SessionStore::put_dc_option(const DcOption& option) {
  check_auth_key(view(option.auth_key));
  std::lock_guard lock(mutex_);
  auto& statement = statements_->replace_dc_option.get();
  statement.bind(1, std::int64_t{option.dc_id});
  statement.bind(2, std::string_view(option.ipv4));
  statement.bind(3, std::string_view(option.ipv6));
  statement.bind(4, view(option.auth_key));
  statement.run();
}

void SessionStore::set_dc_addresses(std::int32_t dc_id, std::string_view ipv4,
                                    std::string_view ipv6) {
  std::lock_guard lock(mutex_);
  auto& statement = statements_->upsert_dc_addresses.get();
  statement.bind(1, std::int64_t{dc_id});
  statement.bind(2, ipv4);
  statement.bind(3, ipv6);
  statement.run();
}

void SessionStore::set_auth_key(std::int32_t dc_id, std::optional<ByteView> auth_key) {
  check_auth_key(auth_key);
  std::lock_guard lock(mutex_);
  auto& statement = statements_->update_auth_key.get();
  statement.bind(1, std::int64_t{dc_id});
  statement.bind(2, auth_key);
  statement.run();
  if (database_->changes() == 0) {
    throw Error("no address is stored for data center " + std::to_string(dc_id));
  }
}

std::optional<PeerInfo> SessionStore::peer(std::int64_t peer_id) const {
  std::lock_guard lock(mutex_);
  auto& statement = statements_->select_peer.get();
  sqlite::ResetOnExit reset(statement);
  statement.bind(1, peer_id);
  if (!statement.step()) return std::nullopt;
  return read_peer(statement);
}

std::optional<PeerInfo> SessionStore::self() const {
  std::lock_guard lock(mutex_);
  auto& statement = statements_->select_self.get();
  sqlite::ResetOnExit reset(statement);
  if (!statement.step()) return std::nullopt;
  return read_peer(statement);
}

void SessionStore::put_peer(const PeerInfo& peer, PeerSource source) {
  transaction([&] {
    if (source == PeerSource::Min) {
      auto& insert = statements_->insert_min_peer.get();
      insert.bind(1, peer.peer_id);
      insert.bind(2, peer.subtype);
      insert.run();
      return;
    }
    if (peer.subtype && (*peer.subtype & subtype::Self) != 0) {
      auto& clear = statements_->clear_other_self.get();
      clear.bind(1, peer.peer_id);
      clear.run();
    }
    auto& upsert = statements_->upsert_full_peer.get();
    upsert.bind(1, peer.peer_id);
    upsert.bind(2, peer.hash);
    upsert.bind(3, peer.subtype);
    upsert.run();
  });
}

std::optional<UpdateState> SessionStore::update_state() const {
  std::lock_guard lock(mutex_);
  auto& statement = statements_->select_update_state.get();
  sqlite::ResetOnExit reset(statement);
  if (!statement.step()) return std::nullopt;
  return UpdateState{int32_column(statement, 0, "update_state.pts"),
                     int32_column(statement, 1, "update_state.qts"),
                     int32_column(statement, 2, "update_state.date"),
                     int32_column(statement, 3, "update_state.seq")};
}

namespace {

void insert_update_state(Statements& statements, const UpdateState& state) {
  auto& insert = statements.insert_update_state.get();
  insert.bind(1, std::int64_t{state.pts});
  insert.bind(2, std::int64_t{state.qts});
  insert.bind(3, std::int64_t{state.date});
  insert.bind(4, std::int64_t{state.seq});
  insert.run();
}

}  // namespace

void SessionStore::set_update_state(const UpdateState& state) {
  transaction([&] {
    statements_->delete_update_state.get().run();
    insert_update_state(*statements_, state);
  });
}

void SessionStore::set_update_pts(std::int32_t pts, std::int32_t date, std::int32_t seq) {
  transaction([&] {
    auto& update = statements_->update_pts.get();
    update.bind(1, std::int64_t{pts});
    update.bind(2, std::int64_t{date});
    update.bind(3, std::int64_t{seq});
    update.run();
    if (database_->changes() == 0) insert_update_state(*statements_, {pts, 0, date, seq});
  });
}

void SessionStore::set_update_qts(std::int32_t qts) {
  transaction([&] {
    auto& update = statements_->update_qts.get();
    update.bind(1, std::int64_t{qts});
    update.run();
    if (database_->changes() == 0) insert_update_state(*statements_, {0, qts, 0, 0});
  });
}

std::vector<ChannelState> SessionStore::channel_states() const {
  std::lock_guard lock(mutex_);
  auto& statement = statements_->select_channel_states.get();
  sqlite::ResetOnExit reset(statement);
  std::vector<ChannelState> states;
  while (statement.step()) {
    states.push_back({statement.integer(0, "channel_state.peer_id"),
                      int32_column(statement, 1, "channel_state.pts")});
  }
  return states;
}

std::optional<std::int32_t> SessionStore::channel_pts(std::int64_t channel_peer_id) const {
  std::lock_guard lock(mutex_);
  auto& statement = statements_->select_channel_pts.get();
  sqlite::ResetOnExit reset(statement);
  statement.bind(1, channel_peer_id);
  if (!statement.step()) return std::nullopt;
  return int32_column(statement, 0, "channel_state.pts");
}

namespace {

void replace_channel_state(Statements& statements, const ChannelState& state) {
  auto& replace = statements.replace_channel_state.get();
  replace.bind(1, state.peer_id);
  replace.bind(2, std::int64_t{state.pts});
  replace.run();
}

}  // namespace

void SessionStore::put_channel_state(const ChannelState& state) {
  std::lock_guard lock(mutex_);
  replace_channel_state(*statements_, state);
}

void SessionStore::set_channel_states(std::span<const ChannelState> states) {
  transaction([&] {
    statements_->delete_channel_states.get().run();
    for (const auto& state : states) replace_channel_state(*statements_, state);
  });
}

}  // namespace mtproto::store
