// A pool on one data center: keys, the first request, salts, containers, gzip,
// dropped connections and refused keys.
#include <gtest/gtest.h>

#include <vector>

#include "mtproto/tl/api/functions/help_getConfig.h"
#include "mtproto/tl/api/functions/updates_getState.h"
#include "mtproto/tl/api/updates_State.h"
#include "net/pool_fixture.h"
#include "support/accounts.h"
#include "support/fake_dc.h"

namespace net_test {
namespace {

using mtproto::net::Client;

asio::awaitable<bool> probe(Client client) { co_return co_await client.is_authorized(); }

asio::awaitable<std::int32_t> state_pts(Client client) {
  auto state = co_await client.invoke(mtproto::tl::updates_getState{});
  co_return mtproto::tl::as<mtproto::tl::updates_state>(state)->pts;
}

TEST(NetSession, StoredKeyAnswersAndTheFirstRequestInitializesTheConnection) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  EXPECT_TRUE(pool.run(probe(pool.client())));
  EXPECT_EQ(pool.run(state_pts(pool.client())), 100);

  const auto calls = dc.calls("updates.getState");
  ASSERT_EQ(calls.size(), 2u);
  const auto& wrappers = calls[0]["wrappers"];
  ASSERT_EQ(wrappers.size(), 2u);
  EXPECT_EQ(wrappers[0]["_"], "invokeWithLayer");
  EXPECT_EQ(wrappers[0]["layer"], 223);
  EXPECT_EQ(wrappers[1]["_"], "initConnection");
  EXPECT_EQ(wrappers[1]["apiId"], 12345);
  EXPECT_EQ(wrappers[1]["deviceModel"], "vintorak CLI / MCP");
  EXPECT_EQ(wrappers[1]["appVersion"], "0.1.0");
  EXPECT_FALSE(wrappers[1]["systemVersion"].get<std::string>().empty());
  EXPECT_FALSE(wrappers[1]["langCode"].get<std::string>().empty());
  // Only the first request of the connection is wrapped.
  EXPECT_TRUE(calls[1]["wrappers"].empty());
}

TEST(NetSession, FreshKeyExchangeStoresTheKey) {
  FakeDc dc(account("basic"));
  auto store = dc.seed_store(FakeDc::Keys::None);
  PoolUnderTest pool(dc, store);
  // A key made here is not signed in: the probe reports 401 as false.
  EXPECT_FALSE(pool.run(probe(pool.client())));

  const auto option = store->dc_option(2);
  ASSERT_TRUE(option && option->auth_key);
  EXPECT_EQ(option->auth_key->size(), 256u);
  int handshake_steps = 0;
  for (const auto& entry : dc.requests()) handshake_steps += entry["kind"] == "handshake";
  EXPECT_EQ(handshake_steps, 3);
}

TEST(NetSession, KeyExchangeRefusesAServerWithAnUntrustedRsaKey) {
  FakeDc dc(account("basic"));
  mtproto::net::PoolOptions options;
  options.max_connect_attempts = 1;
  // Only Telegram's keys: the fake data center's key is unknown, so no key is made.
  auto created = std::make_unique<asio::thread_pool>(2);
  auto store = dc.seed_store(FakeDc::Keys::None);
  auto pool = mtproto::net::create_pool(created->get_executor(), store,
                                        mtproto::net::ConnectionParams::with_defaults(1, "t", "0"),
                                        options);
  auto runner = asio::co_spawn(created->get_executor(), pool.runner.run(), asio::use_future);
  auto probe_future =
      asio::co_spawn(created->get_executor(), probe(Client(pool.handle)), asio::use_future);
  EXPECT_THROW(finish(probe_future), mtproto::Error);
  EXPECT_FALSE(store->dc_option(2)->auth_key);
  pool.handle.quit();
  finish(runner);
  created->join();
}

TEST(NetSession, RotatedSaltIsLearnedAndTheRequestRepeated) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  EXPECT_EQ(pool.run(state_pts(pool.client())), 100);
  dc.command({{"rotate_salt", {{"dc", 2}}}});
  EXPECT_EQ(pool.run(state_pts(pool.client())), 100);

  int bad_salts = 0;
  for (const auto& entry : dc.requests()) {
    bad_salts += entry["kind"] == "service" && entry.value("method", "") == "bad_server_salt";
  }
  // The stored key starts without a salt, then the rotation: two corrections.
  EXPECT_GE(bad_salts, 2);
}

// The data center's clock is off from ours, from the start (the first message we read
// sets our clock) or jumping after our clock was set, so our msg_ids are refused as too
// old (16) or too new (17): the client learns the server's time and the requests go
// through, the later ones without another refusal.
TEST(NetSession, SkewedServerClockIsCorrected) {
  const struct {
    int offset_at_start;
    int offset_after_first_request;
    int expected_code;
  } cases[] = {{600, 600, 16}, {0, 600, 16}, {0, -600, 17}};
  for (const auto& skew : cases) {
    SCOPED_TRACE(std::to_string(skew.offset_at_start) + " then " +
                 std::to_string(skew.offset_after_first_request));
    auto account = test_support::account("basic");
    account["clock_offset_seconds"] = skew.offset_at_start;
    FakeDc dc(account);
    PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
    EXPECT_TRUE(pool.run(probe(pool.client())));
    dc.command({{"set_clock", {{"offset_seconds", skew.offset_after_first_request}}}});
    EXPECT_EQ(pool.run(state_pts(pool.client())), 100);
    EXPECT_EQ(pool.run(state_pts(pool.client())), 100);

    std::vector<int> codes;
    for (const auto& entry : dc.requests()) {
      if (entry["kind"] == "service" && entry.value("method", "") == "bad_msg_notification") {
        codes.push_back(entry["error_code"].get<int>());
      }
    }
    EXPECT_EQ(codes, std::vector<int>{skew.expected_code});
    EXPECT_EQ(dc.calls("updates.getState").size(), 3u);
  }
}

TEST(NetSession, ConcurrentRequestsAndGzippedAnswers) {
  auto account = test_support::account("basic");
  account["gzip_threshold"] = 64;  // help.getConfig's answer is larger
  FakeDc dc(account);
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  std::vector<std::future<std::int32_t>> answers;
  for (int i = 0; i < 20; ++i) {
    answers.push_back(asio::co_spawn(pool.executor(), state_pts(pool.client()), asio::use_future));
  }
  for (auto& answer : answers) EXPECT_EQ(finish(answer), 100);

  EXPECT_EQ(pool.run(config_dc(pool.client())), 2);
  EXPECT_EQ(dc.calls("updates.getState").size(), 20u);
}

TEST(NetSession, DroppedConnectionResendsThePendingRequest) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  EXPECT_EQ(pool.run(state_pts(pool.client())), 100);
  dc.command({{"inject", {{"method", "updates.getState"}, {"drop", true}, {"times", 1}}}});
  EXPECT_EQ(pool.run(state_pts(pool.client())), 100);

  const auto calls = dc.calls("updates.getState");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NE(calls[1]["conn"], calls[2]["conn"]);
}

TEST(NetSession, UnknownKeyIsReportedAsTransportError) {
  FakeDc dc(account("basic"));
  auto store = dc.seed_store(FakeDc::Keys::None);
  store->set_auth_key(2, mtproto::Bytes(256, 0x42));
  PoolUnderTest pool(dc, store);
  try {
    pool.run(probe(pool.client()));
    ADD_FAILURE() << "no error";
  } catch (const mtproto::Error& error) {
    EXPECT_NE(error.joined().find("-404"), std::string::npos) << error.joined();
  }
}

}  // namespace
}  // namespace net_test
