#include "mtproto/store/sqlite.h"

#include <sqlite3.h>

#include <string>

#include "mtproto/error.h"

namespace mtproto::store::sqlite {

namespace {

// Other programs (the sqlite3 shell, a backup tool) may hold the file briefly;
// our own processes exclude each other through the session lock.
constexpr int busy_timeout_ms = 3000;

[[noreturn]] void fail_on(sqlite3* db) {
  throw Error(db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

[[noreturn]] void malformed(const char* name) {
  throw Error(std::string("session database holds a malformed value in ") + name);
}

// A session file is a few pages. By default each connection starts its page cache with one
// block of twenty pages and writes into every one of them, which costs a short-lived process more
// in fresh memory than it reads; pages are then taken one at a time as they are needed. This must
// come before SQLite initialises, hence once, before the first open; should anything have
// initialised SQLite earlier, the default simply stays.
void configure_sqlite_once() {
  static const bool configured = [] {
    return sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;
  }();
  static_cast<void>(configured);
}

}  // namespace

Database::Database(const std::filesystem::path& path) {
  configure_sqlite_once();
  // No SQLITE_OPEN_CREATE: the caller creates the file privately beforehand.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(std::move(message));
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busy_timeout_ms);
}

Database::~Database() { sqlite3_close_v2(db_); }

void Database::execute(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail_on(db_);
}

void Database::rollback() noexcept {
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::int64_t Database::changes() const { return sqlite3_changes64(db_); }

void Database::require_column(const char* table, const char* column) {
  const int rc = sqlite3_table_column_metadata(db_, "main", table, column, nullptr, nullptr,
                                               nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail_on(db_);
}

Statement::Statement(Database& database, std::string_view sql) {
  const int rc = sqlite3_prepare_v3(database.handle(), sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK) fail_on(database.handle());
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::fail() const { fail_on(sqlite3_db_handle(stmt_)); }

void Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail();
}

void Statement::bind(int index, std::optional<std::int64_t> value) {
  if (value) return bind(index, *value);
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail();
}

void Statement::bind(int index, std::string_view text) {
  if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    fail();
  }
}

void Statement::bind(int index, std::optional<ByteView> blob) {
  int rc = SQLITE_OK;
  if (!blob) {
    rc = sqlite3_bind_null(stmt_, index);
  } else {
    // A zero-length blob must stay a blob, not become NULL: give SQLite a valid pointer.
    static const std::uint8_t empty = 0;
    const void* data = blob->empty() ? &empty : blob->data();
    rc = sqlite3_bind_blob64(stmt_, index, data, blob->size(), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) fail();
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail();
}

void Statement::run() {
  ResetOnExit reset(*this);
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::integer(int column, const char* name) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) malformed(name);
  return sqlite3_column_int64(stmt_, column);
}

std::optional<std::int64_t> Statement::optional_integer(int column, const char* name) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return integer(column, name);
}

std::string Statement::text(int column, const char* name) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) malformed(name);
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<Bytes> Statement::optional_blob(int column, const char* name) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_BLOB) malformed(name);
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  return Bytes(data, data + sqlite3_column_bytes(stmt_, column));
}

}  // namespace mtproto::store::sqlite
