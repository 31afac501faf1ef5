// The session file format: what a new file gets, which files are refused, and
// that the sqlite3 shell and the store read each other's files.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mtproto/error.h"
#include "mtproto/store/session_store.h"
#include "store_test_support.h"

namespace mtproto::store {
namespace {

using ::testing::HasSubstr;
using testing::SessionFileTest;

class StoreLayoutTest : public SessionFileTest {
 protected:
  std::string open_error(const std::filesystem::path& path) {
    try {
      SessionStore::open(path);
    } catch (const Error& error) {
      return error.joined();
    }
    return "opened";
  }
};

TEST_F(StoreLayoutTest, NewFileGetsTheFiveTablesAndVersionOne) {
  SessionStore::open(path_);

  EXPECT_EQ(sqlite3("PRAGMA user_version;"), "1\n");
  EXPECT_EQ(sqlite3("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name;"),
            "channel_state\ndc_home\ndc_option\npeer_info\nupdate_state\n");
  // cid|name|type|notnull|default|pk
  EXPECT_EQ(sqlite3("PRAGMA table_info(dc_home);"), "0|dc_id|INTEGER|1||1\n");
  EXPECT_EQ(sqlite3("PRAGMA table_info(dc_option);"),
            "0|dc_id|INTEGER|1||1\n1|ipv4|TEXT|1||0\n2|ipv6|TEXT|1||0\n3|auth_key|BLOB|0||0\n");
  EXPECT_EQ(sqlite3("PRAGMA table_info(peer_info);"),
            "0|peer_id|INTEGER|1||1\n1|hash|INTEGER|0||0\n2|subtype|INTEGER|0||0\n");
  EXPECT_EQ(sqlite3("PRAGMA table_info(update_state);"),
            "0|pts|INTEGER|1||0\n1|qts|INTEGER|1||0\n2|date|INTEGER|1||0\n3|seq|INTEGER|1||0\n");
  EXPECT_EQ(sqlite3("PRAGMA table_info(channel_state);"),
            "0|peer_id|INTEGER|1||1\n1|pts|INTEGER|1||0\n");
  EXPECT_EQ(sqlite3("SELECT count(*) FROM dc_home; SELECT count(*) FROM peer_info;"), "0\n0\n");
}

TEST_F(StoreLayoutTest, ReopeningKeepsTheData) {
  SessionStore::open(path_)->set_home_dc(4);
  auto store = SessionStore::open(path_);
  EXPECT_EQ(store->home_dc(), 4);
  EXPECT_EQ(sqlite3("PRAGMA user_version;"), "1\n");
}

TEST_F(StoreLayoutTest, RefusesUnknownVersionsWithoutTouchingTheFile) {
  for (const char* version : {"2", "-1", "100"}) {
    SCOPED_TRACE(version);
    sqlite3(std::string("PRAGMA user_version = ") + version + ";");
    EXPECT_EQ(open_error(path_),
              std::string("session database version ") + version + " is not supported");
    EXPECT_EQ(sqlite3("PRAGMA user_version; SELECT count(*) FROM sqlite_schema;"),
              std::string(version) + "\n0\n");
  }
}

// Only an empty database becomes a session: a file at version 0 that holds anything is
// another program's, and is left exactly as it was.
TEST_F(StoreLayoutTest, DatabaseOfAnotherProgramIsRefusedUnchanged) {
  const char* const foreign[] = {
      "CREATE TABLE notes (text); INSERT INTO notes VALUES ('mine');",
      "CREATE TABLE peer_info (x);",
      "CREATE VIEW answer AS SELECT 42;",
  };
  for (const char* content : foreign) {
    SCOPED_TRACE(content);
    std::filesystem::remove(path_);
    sqlite3(content);
    const std::string before = sqlite3(".dump");
    EXPECT_EQ(open_error(path_),
              "session database at version 0 is not empty: it belongs to "
              "another program");
    EXPECT_EQ(sqlite3(".dump"), before);
    EXPECT_EQ(sqlite3("PRAGMA user_version;"), "0\n");
  }
}

TEST_F(StoreLayoutTest, VersionOneWithoutTheTablesIsRefused) {
  sqlite3("PRAGMA user_version = 1;");
  EXPECT_THAT(open_error(path_), HasSubstr("no such table"));
}

// Statements are prepared when first run, so the file is checked for every column they use
// when it is opened: a missing one would otherwise fail an operation halfway.
TEST_F(StoreLayoutTest, VersionOneLackingAColumnIsRefusedWhenOpened) {
  const char* const tables[] = {
      "CREATE TABLE dc_home (dc_id INTEGER NOT NULL PRIMARY KEY);",
      "CREATE TABLE dc_option (dc_id INTEGER NOT NULL PRIMARY KEY, ipv4 TEXT NOT NULL, "
      "ipv6 TEXT NOT NULL, auth_key BLOB);",
      "CREATE TABLE peer_info (peer_id INTEGER NOT NULL PRIMARY KEY, hash INTEGER, "
      "subtype INTEGER);",
      "CREATE TABLE update_state (pts INTEGER NOT NULL, qts INTEGER NOT NULL, "
      "date INTEGER NOT NULL, seq INTEGER NOT NULL);",
      "CREATE TABLE channel_state (peer_id INTEGER NOT NULL PRIMARY KEY, pts INTEGER NOT NULL);",
  };
  const struct {
    std::string replaced;
    std::string by;
    std::string missing;
  } cases[] = {
      {"auth_key BLOB", "key BLOB", "dc_option.auth_key"},
      {"subtype INTEGER", "kind INTEGER", "peer_info.subtype"},
      {"seq INTEGER", "sequence INTEGER", "update_state.seq"},
      {"pts INTEGER NOT NULL);", "state INTEGER NOT NULL);", "channel_state.pts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    std::filesystem::remove(path_);
    std::string schema = "PRAGMA user_version = 1;";
    for (std::string table : tables) {
      if (const auto at = table.find(c.replaced); at != std::string::npos) {
        table.replace(at, c.replaced.size(), c.by);
      }
      schema += table;
    }
    sqlite3(schema);
    EXPECT_THAT(open_error(path_), HasSubstr("no such table column: " + c.missing));
  }
}

TEST_F(StoreLayoutTest, MissingFileIsNotCreated) {
  const auto missing = dir_ / "absent.session";
  EXPECT_EQ(open_error(missing), "unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(StoreLayoutTest, SymbolicLinkIsRefused) {
  const auto link = dir_ / "link.session";
  std::filesystem::create_symlink(path_, link);
  EXPECT_NE(open_error(link), "opened");
  EXPECT_EQ(std::filesystem::file_size(path_), 0u);
}

TEST_F(StoreLayoutTest, FileThatIsNotADatabaseIsRefused) {
  std::ofstream(path_) << std::string(4096, 'x');
  EXPECT_EQ(open_error(path_), "file is not a database");
}

TEST_F(StoreLayoutTest, FilesKeepThePrivateModeWhateverTheUmask) {
  const mode_t saved_umask = ::umask(0);
  auto store = SessionStore::open(path_);
  store->transaction([&] {
    store->set_home_dc(2);
    // The rollback journal exists while a write is open; it holds old pages.
    struct stat journal {};
    ASSERT_EQ(::stat((path_.string() + "-journal").c_str(), &journal), 0);
    EXPECT_EQ(journal.st_mode & 0777, 0600u);
  });
  ::umask(saved_umask);
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StoreLayoutTest, DatabaseDescriptorIsCloseOnExec) {
  auto store = SessionStore::open(path_);
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) != path_) continue;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ++found;
  }
  EXPECT_GE(found, 1);
}

// A file as another build, or a person with the sqlite3 shell, writes it.
TEST_F(StoreLayoutTest, ReadsAFileWrittenByTheSqliteShell) {
  const std::string key_hex(512, 'A');
  ASSERT_EQ(sqlite3("CREATE TABLE dc_home (dc_id INTEGER NOT NULL, PRIMARY KEY (dc_id));"
                    "CREATE TABLE dc_option (dc_id INTEGER NOT NULL, ipv4 TEXT NOT NULL,"
                    "  ipv6 TEXT NOT NULL, auth_key BLOB, PRIMARY KEY (dc_id));"
                    "CREATE TABLE peer_info (peer_id INTEGER NOT NULL, hash INTEGER,"
                    "  subtype INTEGER, PRIMARY KEY (peer_id));"
                    "CREATE TABLE update_state (pts INTEGER NOT NULL, qts INTEGER NOT NULL,"
                    "  date INTEGER NOT NULL, seq INTEGER NOT NULL);"
                    "CREATE TABLE channel_state (peer_id INTEGER NOT NULL, pts INTEGER NOT NULL,"
                    "  PRIMARY KEY (peer_id));"
                    "INSERT INTO dc_home VALUES (2);"
                    "INSERT INTO dc_option VALUES (2, '127.0.0.1:4430', '[::1]:4430', X'" +
                    key_hex +
                    "');"
                    "INSERT INTO dc_option VALUES (4, '127.0.0.1:4431', '[::1]:4431', NULL);"
                    "INSERT INTO peer_info VALUES (777, -5, 1), (-1000000000123, 99, 8),"
                    "  (-55, 0, NULL), (12, NULL, NULL);"
                    "INSERT INTO update_state VALUES (100, 7, 1700000000, 3);"
                    "INSERT INTO channel_state VALUES (-1000000000123, 42);"
                    "PRAGMA user_version = 1;"),
            "");

  auto store = SessionStore::open(path_);
  EXPECT_EQ(store->home_dc(), 2);
  const Bytes key(256, 0xAA);
  EXPECT_EQ(store->dc_options(),
            (std::vector<DcOption>{{2, "127.0.0.1:4430", "[::1]:4430", key},
                                   {4, "127.0.0.1:4431", "[::1]:4431", std::nullopt}}));
  EXPECT_EQ(store->self(), (PeerInfo{777, -5, subtype::Self}));
  EXPECT_EQ(store->peer(-1000000000123), (PeerInfo{-1000000000123, 99, subtype::Broadcast}));
  EXPECT_EQ(store->peer(-55), (PeerInfo{-55, 0, std::nullopt}));
  EXPECT_EQ(store->peer(12), (PeerInfo{12, std::nullopt, std::nullopt}));
  EXPECT_EQ(store->peer(13), std::nullopt);
  EXPECT_EQ(store->update_state(), (UpdateState{100, 7, 1700000000, 3}));
  EXPECT_EQ(store->channel_states(), (std::vector<ChannelState>{{-1000000000123, 42}}));
}

TEST_F(StoreLayoutTest, TheSqliteShellReadsWhatTheStoreWrites) {
  auto store = SessionStore::open(path_);
  store->set_home_dc(5);
  Bytes key(256);
  std::string key_hex;
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<std::uint8_t>(i);
    key_hex += "0123456789ABCDEF"[i >> 4];
    key_hex += "0123456789ABCDEF"[i & 15];
  }
  store->put_dc_option({5, "127.0.0.1:443", "[::1]:443", key});
  store->put_peer({-1000000000042, 123456789012345, subtype::Gigagroup});
  store->put_peer({-42, 0, std::nullopt});
  store->set_update_state({10, 20, 30, 40});
  store->put_channel_state({-1000000000042, 9});

  EXPECT_EQ(sqlite3("SELECT * FROM dc_home;"), "5\n");
  EXPECT_EQ(sqlite3("SELECT dc_id, ipv4, ipv6, typeof(auth_key), hex(auth_key) FROM dc_option;"),
            "5|127.0.0.1:443|[::1]:443|blob|" + key_hex + "\n");
  EXPECT_EQ(sqlite3("SELECT peer_id, hash, typeof(subtype), subtype FROM peer_info "
                    "ORDER BY peer_id;"),
            "-1000000000042|123456789012345|integer|12\n-42|0|null|\n");
  EXPECT_EQ(sqlite3("SELECT * FROM update_state; SELECT * FROM channel_state;"),
            "10|20|30|40\n-1000000000042|9\n");
}

TEST_F(StoreLayoutTest, MalformedValuesAreErrorsNotGarbage) {
  SessionStore::open(path_);
  struct Case {
    const char* insert;
    const char* message;
  };
  const Case cases[] = {
      {"INSERT INTO dc_option VALUES (2, '1.2.3.4:1', '[::1]:1', X'0102');",
       "session database holds a malformed value in dc_option.auth_key"},
      {"INSERT INTO dc_option VALUES (2, X'31', '[::1]:1', NULL);",
       "session database holds a malformed value in dc_option.ipv4"},
      {"INSERT INTO dc_option VALUES (4294967298, '1.2.3.4:1', '[::1]:1', NULL);",
       "session database holds a malformed value in dc_option.dc_id"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.insert);
    ASSERT_EQ(sqlite3(std::string("DELETE FROM dc_option;") + test.insert), "");
    auto store = SessionStore::open(path_);
    try {
      store->dc_options();
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.joined(), test.message);
    }
  }

  ASSERT_EQ(sqlite3("INSERT INTO peer_info VALUES (5, 'abc', NULL);"), "");
  EXPECT_THROW(SessionStore::open(path_)->peer(5), Error);
}

}  // namespace
}  // namespace mtproto::store
