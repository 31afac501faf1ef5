#include "mtproto/store/schema.h"

#include <array>
#include <string>
#include <utility>

#include "mtproto/error.h"

namespace mtproto::store {

namespace {

// The layout other builds and tools rely on; column types and constraints are
// part of the file format.
constexpr const char* create_tables = R"sql(
CREATE TABLE dc_home (
  dc_id INTEGER NOT NULL PRIMARY KEY
);
CREATE TABLE dc_option (
  dc_id INTEGER NOT NULL PRIMARY KEY,
  ipv4 TEXT NOT NULL,
  ipv6 TEXT NOT NULL,
  auth_key BLOB
);
CREATE TABLE peer_info (
  peer_id INTEGER NOT NULL PRIMARY KEY,
  hash INTEGER,
  subtype INTEGER
);
CREATE TABLE update_state (
  pts INTEGER NOT NULL,
  qts INTEGER NOT NULL,
  date INTEGER NOT NULL,
  seq INTEGER NOT NULL
);
CREATE TABLE channel_state (
  peer_id INTEGER NOT NULL PRIMARY KEY,
  pts INTEGER NOT NULL
);
PRAGMA user_version = 1;
)sql";

std::int64_t user_version(sqlite::Database& database) {
  sqlite::Statement statement(database, "PRAGMA user_version");
  if (!statement.step()) throw Error("session database has no version");
  return statement.integer(0, "user_version");
}

// Only an empty database becomes a session: a file at version 0 that holds tables, views or
// anything else belongs to another program and is left as it is.
void check_empty(sqlite::Database& database) {
  sqlite::Statement statement(database, "SELECT count(*) FROM sqlite_schema");
  if (!statement.step() || statement.integer(0, "count") != 0) {
    throw Error("session database at version 0 is not empty: it belongs to another program");
  }
}

// Every table and column the store's statements use, so a file that lacks one is refused when it
// is opened rather than halfway through an operation (statements are prepared when first run).
void check_columns(sqlite::Database& database) {
  static constexpr std::array<std::pair<const char*, const char*>, 14> kColumns = {{
      {"dc_home", "dc_id"},
      {"dc_option", "dc_id"},
      {"dc_option", "ipv4"},
      {"dc_option", "ipv6"},
      {"dc_option", "auth_key"},
      {"peer_info", "peer_id"},
      {"peer_info", "hash"},
      {"peer_info", "subtype"},
      {"update_state", "pts"},
      {"update_state", "qts"},
      {"update_state", "date"},
      {"update_state", "seq"},
      {"channel_state", "peer_id"},
      {"channel_state", "pts"},
  }};
  for (const auto& [table, column] : kColumns) database.require_column(table, column);
}

void check_supported(std::int64_t version) {
  if (version != 0 && version != layout_version) {
    throw Error("session database version " + std::to_string(version) + " is not supported");
  }
}

}  // namespace

void ensure_layout(sqlite::Database& database) {
  const std::int64_t version = user_version(database);
  check_supported(version);
  if (version == layout_version) {
    check_columns(database);
    return;
  }

  // IMMEDIATE takes the write lock before the version is read again, so two
  // openers of a new file cannot both create the tables.
  database.execute("BEGIN IMMEDIATE");
  try {
    const std::int64_t locked_version = user_version(database);
    check_supported(locked_version);
    if (locked_version == 0) {
      check_empty(database);
      database.execute(create_tables);
    }
    database.execute("COMMIT");
  } catch (...) {
    database.rollback();
    throw;
  }
}

}  // namespace mtproto::store
