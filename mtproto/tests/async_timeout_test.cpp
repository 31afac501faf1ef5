// The timeout helper: results pass, slow operations are cancelled with the
// given message, and failures arrive at once instead of at the deadline.
#include <gtest/gtest.h>

#include <asio/experimental/awaitable_operators.hpp>
#include <atomic>
#include <stdexcept>
#include <string>

#include "async_test_support.h"
#include "mtproto/async/timeout.h"
#include "mtproto/error.h"

namespace mtproto::async {
namespace {

using namespace testing;

asio::awaitable<std::string> answer_after(std::chrono::milliseconds delay,
                                          std::atomic<bool>* cancelled) {
  try {
    co_await sleep_for(delay);
  } catch (const asio::system_error& error) {
    if (error.code() == asio::error::operation_aborted) *cancelled = true;
    throw;
  }
  co_return "answer";
}

asio::awaitable<std::string> ask(std::chrono::milliseconds delay, std::chrono::milliseconds timeout,
                                 std::atomic<bool>* cancelled) {
  try {
    co_return co_await with_timeout(answer_after(delay, cancelled), timeout,
                                    "Telegram dialog request timed out");
  } catch (const Error& error) {
    co_return "error: " + error.joined();
  }
}

TEST(AsyncTimeoutTest, ResultInTimeIsReturned) {
  asio::thread_pool pool(2);
  std::atomic<bool> cancelled = false;
  EXPECT_EQ(run(pool, ask(0ms, 10s, &cancelled)), "answer");
  EXPECT_EQ(run(pool, ask(5ms, 10s, &cancelled)), "answer");
  EXPECT_FALSE(cancelled);
}

TEST(AsyncTimeoutTest, SlowOperationIsCancelledWithTheGivenMessage) {
  asio::thread_pool pool(2);
  std::atomic<bool> cancelled = false;
  EXPECT_EQ(run(pool, ask(10s, 20ms, &cancelled)), "error: Telegram dialog request timed out");
  EXPECT_TRUE(cancelled);
}

asio::awaitable<void> fail_at_once() {
  co_await sleep_for(0ms);
  throw Error("Cannot check Telegram authorization");
}

asio::awaitable<std::string> ask_failing() {
  try {
    co_await with_timeout(fail_at_once(), 10s, "Telegram authorization check timed out");
    co_return "no error";
  } catch (const Error& error) {
    co_return error.joined();
  }
}

TEST(AsyncTimeoutTest, FailureArrivesAtOnceUnchanged) {
  asio::thread_pool pool(2);
  auto answer = start(pool, ask_failing());
  // Far sooner than the 10 s limit.
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(answer.get(), "Cannot check Telegram authorization");
}

// Takes a while to wind down once cancelled, so the timer's cancellation ends first.
asio::awaitable<std::string> slow_to_cancel(std::atomic<bool>* cancelled) {
  try {
    co_await sleep_for(10s);
  } catch (const asio::system_error& error) {
    if (error.code() != asio::error::operation_aborted) throw;
    *cancelled = true;
  }
  co_await asio::this_coro::reset_cancellation_state();
  co_await sleep_for(5ms);
  throw asio::system_error(asio::error::operation_aborted);
}

// What the helper threw when something outside cancelled it.
asio::awaitable<void> ask_and_note(std::string* noted, std::atomic<bool>* cancelled) {
  try {
    co_await with_timeout(slow_to_cancel(cancelled), 10s, "Telegram dialog request timed out");
    *noted = "answer";
  } catch (const Error& error) {
    *noted = "error: " + error.joined();
    throw;
  } catch (const asio::system_error& error) {
    *noted = error.code() == asio::error::operation_aborted ? "cancelled" : error.what();
    throw;
  }
}

asio::awaitable<void> cancel_after(std::chrono::milliseconds delay, std::string* noted,
                                   std::atomic<bool>* cancelled) {
  using namespace asio::experimental::awaitable_operators;
  co_await (ask_and_note(noted, cancelled) || sleep_for(delay));
}

// A cancellation from outside ends the timer early too, here before the operation: that is not
// the deadline, and the operation's own cancellation passes on.
TEST(AsyncTimeoutTest, CancelledFromOutsideIsNoTimeout) {
  asio::thread_pool pool(2);
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> cancelled = false;
    std::string noted;
    run(pool, cancel_after(1ms, &noted, &cancelled));
    EXPECT_EQ(noted, "cancelled") << round;
    EXPECT_TRUE(cancelled) << round;
  }
}

}  // namespace
}  // namespace mtproto::async
