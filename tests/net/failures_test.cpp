// Failures the pool turns into clean errors instead of retrying forever.
#include <gtest/gtest.h>

#include "mtproto/async/timeout.h"
#include "mtproto/tl/api/Config.h"
#include "mtproto/tl/api/InputFileLocation.h"
#include "mtproto/tl/api/functions/help_getConfig.h"
#include "net/pool_fixture.h"
#include "support/accounts.h"
#include "support/fake_dc.h"

namespace net_test {
namespace {

using mtproto::net::Client;

asio::awaitable<mtproto::Bytes> first_chunk(Client client) {
  auto location = mtproto::tl::make<mtproto::tl::inputDocumentFileLocation>();
  location->id = 6000;
  location->access_hash = 61;
  location->file_reference = {1, 2};
  co_return co_await client.download_chunk(4, location, 0, 512 * 1024);
}

TEST(NetFailures, UnreachableDataCenterFailsAfterTheConnectAttempts) {
  FakeDc dc(account("basic"));
  auto store = dc.seed_store(FakeDc::Keys::Home);
  // Port 1 on loopback: nothing listens, every connect is refused.
  store->set_dc_addresses(2, "127.0.0.1:1", "[::1]:1");
  mtproto::net::PoolOptions options;
  options.max_connect_attempts = 3;
  options.reconnect_delay_first = std::chrono::milliseconds(10);
  PoolUnderTest pool(dc, store, options);
  try {
    pool.run(config_dc(pool.client()));
    ADD_FAILURE() << "no error";
  } catch (const mtproto::Error& error) {
    EXPECT_NE(error.joined().find("127.0.0.1:1"), std::string::npos) << error.joined();
    EXPECT_FALSE(error.rpc());
  }
}

// A data center that takes each request, acknowledges it and closes the connection before
// answering: every try counts against the connect attempts and waits twice as long as the one
// before, as refused connects do, although packets did arrive.
TEST(NetFailures, ConnectionsClosedBeforeAnyAnswerBackOffAndGiveUp) {
  FakeDc dc(account("basic"));
  dc.command({{"inject", {{"method", "*"}, {"drop", true}, {"delay_ms", 30}, {"times", nullptr}}}});
  mtproto::net::PoolOptions options;
  options.max_connect_attempts = 4;
  options.reconnect_delay_first = std::chrono::milliseconds(50);
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home), options);
  try {
    pool.run(
        mtproto::async::with_timeout(config_dc(pool.client()), budget_left(), "still retrying"));
    ADD_FAILURE() << "no error";
  } catch (const mtproto::Error& error) {
    EXPECT_NE(error.joined(), "still retrying");
  }
  const auto tries = dc.calls("help.getConfig");
  ASSERT_EQ(tries.size(), 4u);
  for (std::size_t i = 1; i < tries.size(); ++i) {
    const double gap = tries[i]["time"].get<double>() - tries[i - 1]["time"].get<double>();
    // The log keeps milliseconds: a little is allowed for its rounding.
    EXPECT_GE(gap, 0.045 * static_cast<double>(1 << (i - 1))) << i;
  }
}

TEST(NetFailures, CdnRedirectIsAnError) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  dc.command(nlohmann::json::parse(R"({"inject": {"method": "upload.getFile", "dc": 4,
      "result": {"_": "upload.fileCdnRedirect", "dcId": 203, "fileToken": {"hex": "01"},
                 "encryptionKey": {"hex": "00"}, "encryptionIv": {"hex": "00"}, "fileHashes": []}}})"));
  try {
    pool.run(first_chunk(pool.client()));
    ADD_FAILURE() << "no error";
  } catch (const mtproto::Error& error) {
    EXPECT_NE(error.joined().find("CDN"), std::string::npos) << error.joined();
  }
}

TEST(NetFailures, OtherRpcErrorsKeepTheirCodeAndName) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  dc.command({{"inject", {{"method", "help.getConfig"}, {"error", "CONNECTION_NOT_INITED"}}}});
  try {
    pool.run(config_dc(pool.client()));
    ADD_FAILURE() << "no error";
  } catch (const mtproto::Error& error) {
    ASSERT_TRUE(error.rpc());
    EXPECT_EQ(error.rpc()->code, 400);
    EXPECT_EQ(error.rpc()->name, "CONNECTION_NOT_INITED");
  }
  // Tried once: no retry for an error the pool has no reaction to.
  EXPECT_EQ(dc.calls("help.getConfig").size(), 1u);
}

}  // namespace
}  // namespace net_test
