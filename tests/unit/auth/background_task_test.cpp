#include "auth/background_task.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <functional>
#include <string>

#include "mtproto/check.h"

namespace auth {
namespace {

// Ends the way `end` does once it has waited: an hour on a timer, or only its turn.
asio::awaitable<void> waiting_then(std::chrono::hours wait, std::function<void()> end) {
  asio::steady_timer timer(co_await asio::this_coro::executor, wait);
  co_await timer.async_wait(asio::use_awaitable);
  end();
}

TEST(BackgroundTask, AnAbortedBodyEndsQuietlyAndABrokenInvariantPrintsItsStop) {
  asio::io_context context;
  testing::internal::CaptureStderr();
  const auto aborted = BackgroundTask::spawn(
      context.get_executor(),
      waiting_then(std::chrono::hours(1), [] { VINTORAK_CHECK(false, "never reached"); }));
  aborted.abort();
  BackgroundTask::spawn(context.get_executor(), waiting_then(std::chrono::hours(0), [] {
                          VINTORAK_CHECK(false, "one drain per client");
                        }));
  context.run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("vintorak: a task stopped: one drain per client (")) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

}  // namespace
}  // namespace auth
