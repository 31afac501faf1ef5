#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "mtproto/bytes.h"

struct sqlite3;
struct sqlite3_stmt;

// A thin RAII layer over the SQLite C API. Every failure becomes an
// mtproto::Error whose message is SQLite's own ("unable to open database file").
namespace mtproto::store::sqlite {

class Database {
 public:
  // Opens an existing database file read-write. The file is never created here
  // and a symbolic link at `path` is refused.
  explicit Database(const std::filesystem::path& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs constant SQL without parameters (schema, pragmas, transaction control).
  void execute(const char* sql);
  // Rolls back the open transaction, if SQLite has not already done so; keeps
  // quiet so the error that caused it is the one reported.
  void rollback() noexcept;
  std::int64_t changes() const;
  // Throws SQLite's "no such table column: {table}.{column}" unless the main database's table
  // has that column. Reads only the schema SQLite has already loaded.
  void require_column(const char* table, const char* column);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A prepared statement, prepared once and reused. Values are only ever bound,
// never spliced into the SQL text.
class Statement {
 public:
  Statement(Database& database, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1.
  void bind(int index, std::int64_t value);
  void bind(int index, std::optional<std::int64_t> value);
  void bind(int index, std::string_view text);
  void bind(int index, std::optional<ByteView> blob);

  // Steps once: true when a row is available, false when the statement is done.
  bool step();
  // Runs a statement that yields no rows, then resets it.
  void run();
  // Clears the bindings and rewinds; needed after every use of step().
  void reset();

  // Column readers check the stored type, since the file is outside data:
  // `name` ("peer_info.hash") names the column in the error.
  std::int64_t integer(int column, const char* name) const;
  std::optional<std::int64_t> optional_integer(int column, const char* name) const;
  std::string text(int column, const char* name) const;
  std::optional<Bytes> optional_blob(int column, const char* name) const;

 private:
  [[noreturn]] void fail() const;

  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement read with step() when the scope that uses it ends, also on an exception.
class ResetOnExit {
 public:
  explicit ResetOnExit(Statement& statement) : statement_(statement) {}
  ~ResetOnExit() { statement_.reset(); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  Statement& statement_;
};

}  // namespace mtproto::store::sqlite
