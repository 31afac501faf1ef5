#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "auth/session_lock.h"
#include "auth/telegram.h"
#include "mtproto/error.h"
#include "support/program/telegram.h"
#include "support/temp_dir.h"

namespace auth {
namespace {

using namespace std::chrono_literals;

const std::string kInUse =
    "This Telegram session is already in use. Stop the other vintorak CLI/MCP process, or use a "
    "separate --data-dir and login: Resource temporarily unavailable";

mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

std::string connect_error(asio::thread_pool& pool, const config::Config& config) {
  try {
    test_support::run_on(pool, Telegram::connect(config, pool.get_executor()));
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "connected";
}

struct Layout {
  int user_version = -1;
  std::set<std::string> tables;
};

Layout layout_of(const std::filesystem::path& file) {
  Layout layout;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
  if (sqlite3_step(statement) == SQLITE_ROW) layout.user_version = sqlite3_column_int(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &statement,
                     nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // Only the table names count; a table that is not empty fails the row check below.
    layout.tables.insert(name);
  }
  sqlite3_finalize(statement);
  for (const auto& table : layout.tables) {
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &statement, nullptr);
    sqlite3_step(statement);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0) << table;
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return layout;
}

// The lock outlives the client by the moment its pool runner needs to end.
bool lock_free_within(const std::filesystem::path& data_dir, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    try {
      acquire_session_lock(data_dir);
      return true;
    } catch (const mtproto::Error&) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
  }
}

TEST(TelegramConnect, NewDataDirectoryGetsPrivateFilesAndTheEmptyLayout) {
  test_support::TempDir dir;
  const auto data_dir = dir / "missing" / "data";
  asio::thread_pool pool(2);
  {
    const auto telegram = test_support::run_on(
        pool,
        Telegram::connect(test_support::config_with_credentials(data_dir), pool.get_executor()));
    EXPECT_EQ(mode_of(data_dir), 0700u);
    EXPECT_EQ(mode_of(data_dir / "session.lock"), 0600u);
    EXPECT_EQ(mode_of(data_dir / "telegram.session"), 0600u);
    const Layout layout = layout_of(data_dir / "telegram.session");
    EXPECT_EQ(layout.user_version, 1);
    EXPECT_EQ(layout.tables, (std::set<std::string>{"dc_home", "dc_option", "peer_info",
                                                    "update_state", "channel_state"}));
  }
  EXPECT_TRUE(lock_free_within(data_dir, 10s));
  EXPECT_EQ(std::filesystem::file_size(data_dir / "session.lock"), 0u);
}

TEST(TelegramConnect, SecondConnectWhileTheFirstLivesIsRefused) {
  test_support::TempDir dir;
  const auto config = test_support::config_with_credentials(dir.path());
  asio::thread_pool pool(2);
  {
    const auto first = test_support::run_on(pool, Telegram::connect(config, pool.get_executor()));
    EXPECT_EQ(connect_error(pool, config), kInUse);
  }
  ASSERT_TRUE(lock_free_within(dir.path(), 10s));
  EXPECT_EQ(connect_error(pool, config), "connected");
}

TEST(TelegramConnect, MissingCredentialsFailBeforeAnyFileIsCreated) {
  test_support::TempDir dir;
  config::Config config;
  config.data_dir = dir / "data";
  asio::thread_pool pool(2);
  EXPECT_NE(connect_error(pool, config).find("TELEGRAM_API_ID"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

TEST(TelegramConnect, UnreadableSessionReleasesTheLock) {
  test_support::TempDir dir;
  {
    std::ofstream junk(dir / "telegram.session");
    junk << "this is not an SQLite database, only text that fills the header page";
  }
  asio::thread_pool pool(2);
  const auto config = test_support::config_with_credentials(dir.path());
  EXPECT_EQ(connect_error(pool, config).rfind("Cannot open Telegram session: ", 0), 0u);
  EXPECT_TRUE(lock_free_within(dir.path(), 0s));
}

}  // namespace
}  // namespace auth
