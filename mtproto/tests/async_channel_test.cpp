// The unbounded channel on a two-thread pool: order, waiting, deadlines and
// cancellation that lose nothing, and close.
#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "async_test_support.h"
#include "mtproto/async/channel.h"
#include "mtproto/async/timeout.h"
#include "mtproto/error.h"

namespace mtproto::async {
namespace {

using namespace testing;

asio::awaitable<std::vector<int>> receive_all(Channel<int> channel) {
  std::vector<int> values;
  while (auto value = co_await channel.receive()) values.push_back(*value);
  co_return values;
}

asio::awaitable<void> send_range(Channel<int> channel, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    channel.send(i);
    // Let the consumer run between some sends, so it both finds values
    // buffered and waits for them.
    if (i % 16 == 0) co_await sleep_for(0ms);
  }
}

TEST(AsyncChannelTest, KeepsTheOrderOfEachSender) {
  asio::thread_pool pool(2);
  Channel<int> channel(pool.get_executor());
  auto received = start(pool, receive_all(channel));
  auto first = start(pool, send_range(channel, 0, 2000));
  auto second = start(pool, send_range(channel, 100000, 2000));
  finish(first);
  finish(second);
  channel.close();
  const auto values = finish(received);

  ASSERT_EQ(values.size(), 4000u);
  std::vector<int> from_first, from_second;
  for (int value : values) (value < 100000 ? from_first : from_second).push_back(value);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(from_first[i], i);
    ASSERT_EQ(from_second[i], 100000 + i);
  }
}

asio::awaitable<std::optional<std::string>> receive_one(Channel<std::string> channel) {
  co_return co_await channel.receive();
}

TEST(AsyncChannelTest, ReceiverWaitsForALaterSend) {
  asio::thread_pool pool(2);
  Channel<std::string> channel(pool.get_executor());
  auto received = start(pool, receive_one(channel));
  EXPECT_EQ(received.wait_for(30ms), std::future_status::timeout);
  channel.send("late");
  EXPECT_EQ(finish(received), "late");
}

asio::awaitable<std::string> receive_with_deadline(Channel<int> channel) {
  try {
    co_await channel.receive_for(20ms, "Queue read timed out");
    co_return "value";
  } catch (const Error& error) {
    co_return error.joined();
  }
}

TEST(AsyncChannelTest, DeadlineThrowsTheGivenMessageAndLosesNothing) {
  asio::thread_pool pool(2);
  Channel<int> channel(pool.get_executor());
  EXPECT_EQ(run(pool, receive_with_deadline(channel)), "Queue read timed out");
  channel.send(7);
  EXPECT_EQ(channel.try_receive(), 7);
}

// Each round: a value sent at a random moment around a short deadline. Every
// value must come out exactly once, through the deadline receive or later.
asio::awaitable<std::vector<int>> race_deadlines(Channel<int> channel, int rounds) {
  std::vector<int> values;
  for (int round = 0; round < rounds; ++round) {
    try {
      if (auto value = co_await channel.receive_for(500us, "timed out")) values.push_back(*value);
    } catch (const Error&) {
    }
    if (auto value = channel.try_receive()) values.push_back(*value);
  }
  co_return values;
}

asio::awaitable<void> send_at_random_moments(Channel<int> channel, int rounds) {
  std::minstd_rand random(12345);
  for (int round = 0; round < rounds; ++round) {
    co_await sleep_for(std::chrono::microseconds(random() % 1000));
    channel.send(round);
  }
}

TEST(AsyncChannelTest, DeadlinesRacingSendsLoseNoValue) {
  asio::thread_pool pool(2);
  Channel<int> channel(pool.get_executor());
  constexpr int rounds = 300;
  auto sender = start(pool, send_at_random_moments(channel, rounds));
  auto receiver = start(pool, race_deadlines(channel, rounds));
  finish(sender);
  auto values = finish(receiver);
  while (auto value = channel.try_receive()) values.push_back(*value);
  ASSERT_EQ(values.size(), static_cast<std::size_t>(rounds));
  for (int i = 0; i < rounds; ++i) EXPECT_EQ(values[i], i);
}

asio::awaitable<std::string> receive_raced_with_timer(Channel<int> channel) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, 20ms);
  auto result = co_await (channel.receive() || timer.async_wait(asio::use_awaitable));
  co_return result.index() == 0 ? "value" : "timer";
}

asio::awaitable<std::string> wait_raced_with_timer(Channel<int> channel,
                                                   std::chrono::milliseconds timer_after) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, timer_after);
  auto result = co_await (channel.wait() || timer.async_wait(asio::use_awaitable));
  co_return result.index() == 0 ? "ready" : "timer";
}

asio::awaitable<std::string> receive_under_with_timeout(Channel<int> channel) {
  try {
    co_await with_timeout(channel.receive(), 20ms, "Receive timed out");
    co_return "value";
  } catch (const Error& error) {
    co_return error.joined();
  }
}

// Asio 1.22's own channel breaks after a cancelled receive; this one must not.
TEST(AsyncChannelTest, CancelledReceiveLeavesTheChannelWorking) {
  asio::thread_pool pool(2);
  Channel<int> channel(pool.get_executor());
  // Nothing is sent yet, so each of these can only end by its timer.
  EXPECT_EQ(run(pool, receive_raced_with_timer(channel)), "timer");
  EXPECT_EQ(run(pool, wait_raced_with_timer(channel, 20ms)), "timer");
  EXPECT_EQ(run(pool, receive_under_with_timeout(channel)), "Receive timed out");

  EXPECT_TRUE(channel.send(1));
  EXPECT_TRUE(channel.send(2));
  // Values are buffered: wait() still wins a race, however slowly the strand runs. Its timer only
  // bounds a broken channel, well within finish()'s limit.
  EXPECT_EQ(run(pool, wait_raced_with_timer(channel, 10s)), "ready");
  // wait() took nothing.
  EXPECT_EQ(channel.try_receive(), 1);
  EXPECT_EQ(channel.try_receive(), 2);
  EXPECT_EQ(channel.try_receive(), std::nullopt);
}

// A receive whose caller is cancelled on its own strand, while a value arrives: the cancellation
// comes from another thread than the one finishing the wait on the channel's strand. Either the
// value is received or it stays in the channel; nothing is lost, and nothing of the finished wait
// is touched afterwards.
TEST(AsyncChannelTest, CancelledFromTheCallersStrandAsAValueArrivesLosesNothing) {
  asio::thread_pool pool(4);
  Channel<int> channel(pool.get_executor());
  constexpr int rounds = 10000;
  int received = 0;
  for (int round = 0; round < rounds; ++round) {
    auto caller = asio::make_strand(pool.get_executor());
    auto cancel = std::make_shared<asio::cancellation_signal>();
    std::promise<std::optional<int>> outcome;
    auto value = outcome.get_future();
    asio::co_spawn(caller, channel.receive(),
                   asio::bind_cancellation_slot(cancel->slot(), [&outcome](std::exception_ptr error,
                                                                           std::optional<int> got) {
                     outcome.set_value(error ? std::nullopt : got);
                   }));
    asio::post(caller, [cancel] { cancel->emit(asio::cancellation_type::terminal); });
    channel.send(round);
    if (value.get()) ++received;
  }
  while (channel.try_receive()) ++received;
  EXPECT_EQ(received, rounds);
}

TEST(AsyncChannelTest, CloseKeepsBufferedValuesAndRefusesNewOnes) {
  asio::thread_pool pool(2);
  Channel<int> channel(pool.get_executor());
  channel.send(1);
  channel.send(2);
  channel.close();
  EXPECT_TRUE(channel.closed());
  EXPECT_FALSE(channel.send(3));
  EXPECT_EQ(run(pool, receive_all(channel)), (std::vector<int>{1, 2}));
  // Drained and closed: every later receive ends at once, even with a deadline.
  EXPECT_EQ(run(pool, receive_all(channel)), std::vector<int>{});
  EXPECT_EQ(run(pool, receive_with_deadline(channel)), "value");
}

TEST(AsyncChannelTest, CloseWakesEveryWaitingReceiver) {
  asio::thread_pool pool(2);
  Channel<int> channel(pool.get_executor());
  auto first = start(pool, receive_all(channel));
  auto second = start(pool, receive_all(channel));
  EXPECT_EQ(first.wait_for(30ms), std::future_status::timeout);
  channel.close();
  EXPECT_EQ(finish(first), std::vector<int>{});
  EXPECT_EQ(finish(second), std::vector<int>{});
}

}  // namespace
}  // namespace mtproto::async
