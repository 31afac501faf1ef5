// The timeout helper: results pass, slow operations are cancelled with the
// given message, and failures arrive at once instead of at the deadline.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mtproto::async
