// A pool across data centers: migrations, downloads on the file's data center with
// the authorization copied there, and flood waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "mtproto/crypto/sha.h"
#include "mtproto/tl/api/Config.h"
#include "mtproto/tl/api/InputFileLocation.h"
#include "mtproto/tl/api/functions/help_getConfig.h"
#include "net/pool_fixture.h"
#include "support/accounts.h"
#include "support/fake_dc.h"

namespace net_test {
namespace {

using mtproto::net::Client;

// help.getConfig on the home data center (2) answers that the account lives on 4, once.
void answer_user_migrate_4_once(FakeDc& dc) {
  dc.command(
      {{"inject",
        {{"method", "help.getConfig"}, {"dc", 2}, {"error", "USER_MIGRATE_4"}, {"times", 1}}}});
}

TEST(NetRouting, UserMigrationMovesTheHomeDataCenter) {
  FakeDc dc(account("basic"));
  auto store = dc.seed_store(FakeDc::Keys::All);
  PoolUnderTest pool(dc, store);
  answer_user_migrate_4_once(dc);
  EXPECT_EQ(pool.run(config_dc(pool.client())), 4);
  EXPECT_EQ(store->home_dc(), 4);
  // The home authorization went along first.
  const auto imports = dc.calls("auth.importAuthorization");
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0]["dc"], 4);
  // Later requests go to the new home directly.
  EXPECT_EQ(pool.run(config_dc(pool.client())), 4);
  EXPECT_EQ(dc.calls("help.getConfig").size(), 3u);
}

TEST(NetRouting, AFailedMoveKeepsTheHomeDataCenter) {
  FakeDc dc(account("basic"));
  auto store = dc.seed_store(FakeDc::Keys::All);
  PoolUnderTest pool(dc, store);
  answer_user_migrate_4_once(dc);
  dc.command(
      {{"inject", {{"method", "auth.importAuthorization"}, {"error", "AUTH_BYTES_INVALID"}}}});
  try {
    pool.run(config_dc(pool.client()));
    ADD_FAILURE() << "no error";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.joined(), "Cannot use Telegram data center 4: AUTH_BYTES_INVALID (code 400)");
  }
  EXPECT_EQ(store->home_dc(), 2);
  EXPECT_EQ(pool.run(config_dc(pool.client())), 2);
}

// Moved to DC 4, the request meets one more error there. A reroute (FILE_MIGRATE_1) sends it on
// to DC 1 and drops the pending move, as DC 4 never answered; a flood wait keeps the move, and
// DC 4's answer after it makes 4 the home.
TEST(NetRouting, AfterAUserMigrationTheNewHomeIsStoredOnlyWhenItAnswered) {
  const struct {
    const char* error_on_new_home;
    std::int32_t answered_by;
    std::int32_t home_after;
  } cases[] = {{"FILE_MIGRATE_1", 1, 2}, {"FLOOD_WAIT_1", 4, 4}};
  for (const auto& error : cases) {
    SCOPED_TRACE(error.error_on_new_home);
    FakeDc dc(account("basic"));
    auto store = dc.seed_store(FakeDc::Keys::All);
    PoolUnderTest pool(dc, store);
    answer_user_migrate_4_once(dc);
    dc.command({{"inject",
                 {{"method", "help.getConfig"},
                  {"dc", 4},
                  {"error", error.error_on_new_home},
                  {"times", 1}}}});
    EXPECT_EQ(pool.run(config_dc(pool.client())), error.answered_by);
    EXPECT_EQ(store->home_dc(), error.home_after);

    std::vector<std::int32_t> asked;
    for (const auto& call : dc.calls("help.getConfig")) asked.push_back(call["dc"]);
    EXPECT_EQ(asked, (std::vector<std::int32_t>{2, 4, error.answered_by}));
    // The next request goes to the stored home.
    EXPECT_EQ(pool.run(config_dc(pool.client())), error.home_after);
  }
}

std::string to_hex(const mtproto::crypto::Sha256Digest& digest) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (auto byte : digest) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

asio::awaitable<mtproto::Bytes> download(Client client, std::int32_t dc) {
  auto location = mtproto::tl::make<mtproto::tl::inputDocumentFileLocation>();
  location->id = 6000;
  location->access_hash = 61;
  location->file_reference = {1, 2};
  mtproto::tl::Ptr<mtproto::tl::InputFileLocation> input = location;
  constexpr std::int32_t kChunk = 512 * 1024;
  mtproto::Bytes file;
  for (std::int64_t offset = 0;; offset += kChunk) {
    auto chunk = co_await client.download_chunk(dc, input, offset, kChunk);
    file.insert(file.end(), chunk.begin(), chunk.end());
    if (chunk.size() < static_cast<std::size_t>(kChunk)) break;
  }
  co_return file;
}

TEST(NetRouting, DownloadFollowsTheFileToItsDataCenterWithTheAuthorizationCopied) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  // Asked on the home DC: FILE_MIGRATE_4 sends each chunk to DC 4, whose new key
  // gets the home authorization first.
  const auto file = pool.run(download(pool.client(), 2));
  ASSERT_EQ(file.size(), 1300000u);
  EXPECT_EQ(to_hex(mtproto::crypto::sha256(file)), dc.ready()["files"][0]["sha256"]);

  const auto exports = dc.calls("auth.exportAuthorization");
  const auto imports = dc.calls("auth.importAuthorization");
  ASSERT_EQ(exports.size(), 1u);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(exports[0]["dc"], 2);
  EXPECT_EQ(exports[0]["params"]["dcId"], 4);
  EXPECT_EQ(imports[0]["dc"], 4);
  int chunks_on_file_dc = 0;
  for (const auto& call : dc.calls("upload.getFile")) chunks_on_file_dc += call["dc"] == 4;
  EXPECT_EQ(chunks_on_file_dc, 3);
}

TEST(NetRouting, ShortFloodWaitIsSleptOnceLongOneReturned) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  dc.command({{"inject", {{"method", "help.getConfig"}, {"error", "FLOOD_WAIT_1"}, {"times", 1}}}});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(pool.run(config_dc(pool.client())), 2);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));

  dc.command(
      {{"inject", {{"method", "help.getConfig"}, {"error", "FLOOD_WAIT_30"}, {"times", 1}}}});
  try {
    pool.run(config_dc(pool.client()));
    ADD_FAILURE() << "no error";
  } catch (const mtproto::Error& error) {
    ASSERT_TRUE(error.rpc());
    EXPECT_EQ(error.rpc()->code, 420);
    EXPECT_EQ(error.rpc()->name, "FLOOD_WAIT_30");
  }
  // Two flood waits in a row: the second one is returned.
  dc.command({{"inject", {{"method", "help.getConfig"}, {"error", "FLOOD_WAIT_1"}, {"times", 2}}}});
  EXPECT_THROW(pool.run(config_dc(pool.client())), mtproto::Error);
}

}  // namespace
}  // namespace net_test
