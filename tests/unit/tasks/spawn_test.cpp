#include "tasks/spawn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "mtproto/check.h"
#include "mtproto/error.h"

namespace tasks {
namespace {

// Ends the way `end` does, after a first suspension, as a task that has been running a while.
asio::awaitable<void> ending(std::function<void()> end) {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  end();
}

asio::awaitable<void> finishing(bool* finished) {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  *finished = true;
}

TEST(SpawnedTask, OnlyWhatIsNoOperationFailurePrintsTheStopMessage) {
  using testing::Eq;
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::function<void()> end;
    testing::Matcher<std::string> stderr_text;
  };
  const std::vector<Case> cases = {
      {"return", [] {}, Eq(""s)},
      {"error chain", [] { throw mtproto::Error("gone").with_context("Cannot read"); }, Eq(""s)},
      {"cancelled wait",
       [] { throw std::system_error(std::make_error_code(std::errc::operation_canceled)); },
       Eq(""s)},
      {"broken invariant", [] { VINTORAK_CHECK(false, "the page cursor moves forward"); },
       testing::MatchesRegex("vintorak: a task stopped: the page cursor moves forward "
                             "\\(.*spawn_test\\.cpp:[0-9]+\\)\n")},
      {"bug", [] { throw std::out_of_range("index 7 of 3"); },
       Eq("vintorak: a task stopped: index 7 of 3\n"s)},
      {"foreign throw", [] { throw 7; }, Eq("vintorak: a task stopped\n"s)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asio::io_context context;
    bool neighbour_finished = false;
    testing::internal::CaptureStderr();
    spawn(context.get_executor(), ending(c.end));
    spawn(context.get_executor(), finishing(&neighbour_finished));
    context.run();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), c.stderr_text);
    // The stop ends that task only: its neighbour runs to its end and nothing escapes run().
    EXPECT_TRUE(neighbour_finished);
  }
}

}  // namespace
}  // namespace tasks
