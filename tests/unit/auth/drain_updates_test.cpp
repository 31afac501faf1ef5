#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <vector>

#include "auth/background_task.h"
#include "auth/telegram.h"
#include "mtproto/tl/api/Update.h"
#include "mtproto/tl/api/Updates.h"

namespace auth {
namespace {

namespace tl = mtproto::tl;
using namespace std::chrono_literals;

tl::Ptr<tl::Update> login_token() { return tl::make<tl::updateLoginToken>(); }
tl::Ptr<tl::Update> other_update() { return tl::make<tl::updateConfig>(); }

mtproto::net::UpdateBatch list(std::vector<tl::Ptr<tl::Update>> updates) {
  auto batch = tl::make<tl::updates>();
  batch->updates = std::move(updates);
  return batch;
}

mtproto::net::UpdateBatch combined(std::vector<tl::Ptr<tl::Update>> updates) {
  auto batch = tl::make<tl::updatesCombined>();
  batch->updates = std::move(updates);
  return batch;
}

mtproto::net::UpdateBatch short_update(tl::Ptr<tl::Update> update) {
  auto batch = tl::make<tl::updateShort>();
  batch->update = std::move(update);
  return batch;
}

// The drain, reporting its end however it ends.
asio::awaitable<void> watched(mtproto::net::UpdateReceiver updates,
                              mtproto::async::Notification notify, std::promise<void>* ended) {
  try {
    co_await drain_updates(std::move(updates), std::move(notify));
  } catch (...) {
  }
  ended->set_value();
}

class DrainUpdates : public ::testing::Test {
 protected:
  ~DrainUpdates() override { pool_.join(); }

  // Permits stored in the notification: at most one, by its contract.
  bool has_permit() {
    auto waited = asio::co_spawn(pool_, notify_.wait_for(0ms), asio::use_future);
    return waited.get();
  }

  // Feeds `batches` through the drain until the stream ends.
  void drain(const std::vector<mtproto::net::UpdateBatch>& batches) {
    for (const auto& batch : batches) updates_.send(batch);
    updates_.close();
    auto done = asio::co_spawn(pool_, drain_updates(updates_, notify_), asio::use_future);
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    done.get();
  }

  asio::thread_pool pool_{2};
  mtproto::net::UpdateReceiver updates_{pool_.get_executor()};
  mtproto::async::Notification notify_{pool_.get_executor()};
};

TEST_F(DrainUpdates, LoginTokenAnywhereInABatchWakesOnce) {
  const std::vector<std::vector<mtproto::net::UpdateBatch>> wakers = {
      {list({other_update(), login_token(), login_token()})},
      {combined({login_token()})},
      {short_update(login_token())},
      {list({login_token()}), short_update(login_token())},  // one permit, not two
  };
  for (const auto& batches : wakers) {
    updates_ = mtproto::net::UpdateReceiver(pool_.get_executor());
    drain(batches);
    EXPECT_TRUE(has_permit());
    EXPECT_FALSE(has_permit());
  }
}

TEST_F(DrainUpdates, OtherUpdatesAreDroppedUnread) {
  drain({list({}), list({other_update()}), combined({other_update()}), short_update(other_update()),
         tl::make<tl::updatesTooLong>(), nullptr});
  EXPECT_FALSE(has_permit());
  EXPECT_FALSE(updates_.try_receive());
}

// The drain parks on the receiver forever unless aborted.
TEST_F(DrainUpdates, AbortEndsAParkedDrain) {
  std::promise<void> ended;
  const BackgroundTask task =
      BackgroundTask::spawn(pool_.get_executor(), watched(updates_, notify_, &ended));
  auto end = ended.get_future();
  EXPECT_EQ(end.wait_for(200ms), std::future_status::timeout);
  task.abort();
  EXPECT_EQ(end.wait_for(10s), std::future_status::ready);
  // The stream itself stays usable for its sender.
  EXPECT_TRUE(updates_.send(list({login_token()})));
  EXPECT_FALSE(has_permit());
}

}  // namespace
}  // namespace auth
