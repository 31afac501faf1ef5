// The one-shot reply on a two-thread pool: a value set before or while the
// waiter waits reaches it once, and a wait that times out or is cancelled
// leaves a later value for the next wait instead of losing it.
#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <string>

#include "async_test_support.h"
#include "mtproto/async/one_shot.h"
#include "mtproto/async/timeout.h"
#include "mtproto/error.h"

namespace mtproto::async {
namespace {

using namespace testing;

asio::awaitable<std::string> wait_for_reply(OneShot<std::string> reply) {
  co_return co_await reply.wait();
}

// The reply is set from the other pool thread at every moment of the wait:
// before it looks, between its look and its suspension, and after.
TEST(AsyncOneShotTest, ReplySetFromAnotherThreadArrivesOnce) {
  asio::thread_pool pool(2);
  for (int round = 0; round < 2000; ++round) {
    OneShot<std::string> reply;
    auto waited = start(pool, wait_for_reply(reply));
    std::promise<bool> first;
    std::promise<bool> second;
    asio::post(pool, [&] {
      first.set_value(reply.set("answer " + std::to_string(round)));
      second.set_value(reply.set("late"));
    });
    ASSERT_EQ(finish(waited), "answer " + std::to_string(round));
    EXPECT_TRUE(first.get_future().get());
    EXPECT_FALSE(second.get_future().get());
  }
}

asio::awaitable<std::string> wait_with_timeout(OneShot<std::string> reply) {
  try {
    co_return co_await with_timeout(reply.wait(), 20ms, "Telegram request timed out");
  } catch (const Error& error) {
    co_return "error: " + error.joined();
  }
}

TEST(AsyncOneShotTest, TimedOutWaitKeepsALaterReply) {
  asio::thread_pool pool(2);
  OneShot<std::string> reply;
  EXPECT_EQ(run(pool, wait_with_timeout(reply)), "error: Telegram request timed out");
  EXPECT_TRUE(reply.set("answer"));
  EXPECT_EQ(run(pool, wait_for_reply(reply)), "answer");
}

TEST(AsyncOneShotTest, CancelledWaitThrowsAbortedAndKeepsALaterReply) {
  asio::thread_pool pool(2);
  auto strand = asio::make_strand(pool);
  OneShot<std::string> reply;
  asio::cancellation_signal cancel;
  std::promise<std::string> outcome;
  asio::co_spawn(strand, wait_for_reply(reply),
                 asio::bind_cancellation_slot(
                     cancel.slot(), [&](const std::exception_ptr& error, const std::string& value) {
                       if (!error) {
                         outcome.set_value("value: " + value);
                         return;
                       }
                       try {
                         std::rethrow_exception(error);
                       } catch (const asio::system_error& thrown) {
                         outcome.set_value(thrown.code() == asio::error::operation_aborted
                                               ? "aborted"
                                               : "other error");
                       }
                     }));
  // The waiter is suspended once a sleep on its strand has run after it.
  run(pool, asio::co_spawn(strand, sleep_for(10ms), asio::use_awaitable));
  asio::post(strand, [&] { cancel.emit(asio::cancellation_type::terminal); });
  auto future = outcome.get_future();
  ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(future.get(), "aborted");

  // A cancellation after the wait has ended finds nothing to abort: the value set next waits
  // for the next wait.
  asio::post(strand, [&] { cancel.emit(asio::cancellation_type::terminal); });
  EXPECT_TRUE(reply.set("answer"));
  EXPECT_EQ(run(pool, wait_for_reply(reply)), "answer");
}

}  // namespace
}  // namespace mtproto::async
