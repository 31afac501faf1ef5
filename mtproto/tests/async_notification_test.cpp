// The one-permit notification on a two-thread pool.
#include <gtest/gtest.h>

#include <asio/experimental/awaitable_operators.hpp>
#include <random>
#include <vector>

#include "async_test_support.h"
#include "mtproto/async/notification.h"

namespace mtproto::async {
namespace {

using namespace testing;

asio::awaitable<bool> wait_briefly(Notification notification) {
  co_return co_await notification.wait_for(20ms);
}

asio::awaitable<void> wait_forever(Notification notification) { co_await notification.wait(); }

TEST(AsyncNotificationTest, NotifyBeforeWaitStoresOnePermit) {
  asio::thread_pool pool(2);
  Notification notification(pool.get_executor());
  notification.notify();
  notification.notify();
  run(pool, wait_forever(notification));  // returns at once
  EXPECT_FALSE(run(pool, wait_briefly(notification)));
}

TEST(AsyncNotificationTest, NotifyAfterWaitWakesTheWaiter) {
  asio::thread_pool pool(2);
  Notification notification(pool.get_executor());
  auto waiting = start(pool, wait_forever(notification));
  EXPECT_EQ(waiting.wait_for(30ms), std::future_status::timeout);
  notification.notify();
  finish(waiting);
  // The permit went to the waiter; none is left over.
  EXPECT_FALSE(run(pool, wait_briefly(notification)));
}

TEST(AsyncNotificationTest, EachNotifyWakesOneWaiter) {
  asio::thread_pool pool(2);
  Notification notification(pool.get_executor());
  auto first = start(pool, wait_forever(notification));
  auto second = start(pool, wait_forever(notification));
  std::this_thread::sleep_for(20ms);
  notification.notify();
  const bool one_woken = first.wait_for(5s) == std::future_status::ready ||
                         second.wait_for(5s) == std::future_status::ready;
  EXPECT_TRUE(one_woken);
  std::this_thread::sleep_for(20ms);
  const int ready = (first.wait_for(0s) == std::future_status::ready) +
                    (second.wait_for(0s) == std::future_status::ready);
  EXPECT_EQ(ready, 1);
  notification.notify();
  finish(first);
  finish(second);
}

TEST(AsyncNotificationTest, TimedOutWaitLeavesTheNextPermitAlone) {
  asio::thread_pool pool(2);
  Notification notification(pool.get_executor());
  EXPECT_FALSE(run(pool, wait_briefly(notification)));
  notification.notify();
  EXPECT_TRUE(run(pool, wait_briefly(notification)));
}

asio::awaitable<void> notify_after(Notification notification, std::chrono::microseconds delay) {
  co_await sleep_for(delay);
  notification.notify();
}

// Each round one notify lands at a random moment around a short deadline:
// either the timed wait takes it, or it stays stored for the next wait.
// Returns the rounds where that did not hold.
asio::awaitable<std::vector<int>> race_rounds(Notification notification, int rounds) {
  using namespace asio::experimental::awaitable_operators;
  std::minstd_rand random(777);
  std::vector<int> wrong;
  for (int round = 0; round < rounds; ++round) {
    const auto delay = std::chrono::microseconds(random() % 1000);
    const bool taken = co_await (notification.wait_for(500us) && notify_after(notification, delay));
    const bool stored = co_await notification.wait_for(0us);
    if (taken == stored) wrong.push_back(round);
  }
  co_return wrong;
}

TEST(AsyncNotificationTest, DeadlinesRacingNotifiesLoseNoPermit) {
  asio::thread_pool pool(2);
  Notification notification(pool.get_executor());
  EXPECT_EQ(run(pool, race_rounds(notification, 300)), std::vector<int>{});
}

}  // namespace
}  // namespace mtproto::async
