// A pool's life: updates pushed by the server, abandoned requests, disconnects and quit.
#include <gtest/gtest.h>

#include <chrono>

#include "mtproto/async/timeout.h"
#include "mtproto/tl/api/Config.h"
#include "mtproto/tl/api/Update.h"
#include "mtproto/tl/api/Updates.h"
#include "mtproto/tl/api/functions/help_getConfig.h"
#include "net/pool_fixture.h"
#include "support/accounts.h"
#include "support/fake_dc.h"

namespace net_test {
namespace {

using mtproto::net::Client;

// Quit fails a waiting request at once, and nothing else would fail the one the test leaves
// unanswered. The bound is checked from the quit itself: far above what a loaded machine needs, and
// far below the test's budget, which only ends a hang.
constexpr std::chrono::seconds kQuitFailsWaitingRequestsWithin{5};

asio::awaitable<std::int32_t> config_dc_within(Client client, std::chrono::milliseconds limit) {
  co_return co_await mtproto::async::with_timeout(config_dc(client), limit,
                                                  "Telegram config request timed out");
}

asio::awaitable<std::optional<mtproto::net::UpdateBatch>> next_update(
    mtproto::net::UpdateReceiver updates) {
  co_return co_await updates.receive_for(budget_left(), "no update came");
}

TEST(NetLifecycle, PushedUpdatesReachTheReceiver) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  // The server pushes only to live sessions: open one first.
  EXPECT_EQ(pool.run(config_dc(pool.client())), 2);
  dc.command(nlohmann::json::parse(R"({"push_updates": {"dc": 2, "updates":
      {"_": "updateShort", "update": {"_": "updateLoginToken"}, "date": 0}}})"));
  auto batch = pool.run(next_update(pool.updates()));
  ASSERT_TRUE(batch && *batch);
  const auto* short_update = mtproto::tl::as<mtproto::tl::updateShort>(*batch);
  ASSERT_NE(short_update, nullptr);
  EXPECT_NE(mtproto::tl::as<mtproto::tl::updateLoginToken>(short_update->update), nullptr);
}

TEST(NetLifecycle, AbandonedRequestLeavesThePoolUsable) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  dc.command({{"inject", {{"method", "help.getConfig"}, {"delay_ms", 1500}, {"times", 1}}}});
  try {
    pool.run(config_dc_within(pool.client(), std::chrono::milliseconds(300)));
    ADD_FAILURE() << "no timeout";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.joined(), "Telegram config request timed out");
  }
  EXPECT_EQ(pool.run(config_dc(pool.client())), 2);
  // The late answer of the abandoned request arrives and is dropped quietly.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(pool.run(config_dc(pool.client())), 2);
}

TEST(NetLifecycle, DisconnectedDataCenterReconnectsOnTheNextRequest) {
  FakeDc dc(account("basic"));
  PoolUnderTest pool(dc, dc.seed_store(FakeDc::Keys::Home));
  EXPECT_EQ(pool.run(config_dc(pool.client())), 2);
  pool.handle().disconnect_dc(2);
  pool.handle().disconnect_dc(5);  // never connected: nothing happens
  EXPECT_EQ(pool.run(config_dc(pool.client())), 2);
  const auto calls = dc.calls("help.getConfig");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0]["conn"], calls[1]["conn"]);
  // The new connection is initialized again.
  EXPECT_EQ(calls[1]["wrappers"].size(), 2u);
}

TEST(NetLifecycle, QuitFailsWaitingRequestsAndEndsTheRunner) {
  FakeDc dc(account("basic"));
  auto store = dc.seed_store(FakeDc::Keys::Home);
  auto pool = std::make_unique<PoolUnderTest>(dc, store);
  // Never answered: only the quit can end the request.
  dc.command({{"inject", {{"method", "help.getConfig"}, {"no_answer", true}, {"times", 1}}}});
  auto waiting = asio::co_spawn(pool->executor(), config_dc(pool->client()), asio::use_future);
  ASSERT_TRUE(eventually([&dc] { return !dc.calls("help.getConfig").empty(); }))
      << "the request never reached the data center";
  const auto quit_at = std::chrono::steady_clock::now();
  pool->handle().quit();
  EXPECT_THROW(finish(waiting), mtproto::Error);
  const auto failed_after = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - quit_at);
  EXPECT_LT(failed_after, kQuitFailsWaitingRequestsWithin)
      << "the waiting request failed that long after the quit";
  // Requests after quit fail at once; the runner has ended (the fixture joins it).
  EXPECT_THROW(pool->run(config_dc(pool->client())), mtproto::Error);
  pool.reset();
}

}  // namespace
}  // namespace net_test
