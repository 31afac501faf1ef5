#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "mcp/protocol/transport.h"
#include "unit/mcp/mcp_test_support.h"

namespace mcp::testing {
namespace {

using mtproto::async::testing::run;

asio::awaitable<std::optional<protocol::InputItem>> take(protocol::Input input) {
  co_return co_await input.receive();
}

// A send that would pass the bound waits for the session to take what came before: that wait is
// what stops the reading of standard input while the session takes no lines.
TEST(Input, ASendPastTheBoundWaitsUntilEarlierLinesAreTaken) {
  asio::thread_pool pool(2);
  protocol::Input input(pool.get_executor(), 10);
  ASSERT_TRUE(input.send(std::string("12345678")));
  std::atomic<bool> sent = false;
  auto second = std::async(std::launch::async, [&] {
    const bool accepted = input.send(std::string("abcdefgh"));
    sent = true;
    return accepted;
  });
  // Long enough for a send that does not wait to have returned.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(sent);
  EXPECT_EQ(run(pool, take(input)), protocol::InputItem(std::string("12345678")));
  EXPECT_TRUE(second.get());
  EXPECT_EQ(run(pool, take(input)), protocol::InputItem(std::string("abcdefgh")));
}

TEST(Input, ALineLargerThanTheBoundPassesAlone) {
  asio::thread_pool pool(2);
  protocol::Input input(pool.get_executor(), 10);
  const std::string large(100, 'x');
  ASSERT_TRUE(input.send(large));
  ASSERT_TRUE(input.send(protocol::OverlongLine{}));  // holds no bytes
  EXPECT_EQ(run(pool, take(input)), protocol::InputItem(large));
  EXPECT_EQ(run(pool, take(input)), protocol::InputItem(protocol::OverlongLine{}));
}

TEST(Input, ClosingReleasesAWaitingSendAndKeepsWhatWasHandedOver) {
  asio::thread_pool pool(2);
  protocol::Input input(pool.get_executor(), 10);
  ASSERT_TRUE(input.send(std::string("12345678")));
  auto second = std::async(std::launch::async, [&] { return input.send(std::string("abcdefgh")); });
  input.close();
  EXPECT_FALSE(second.get());
  EXPECT_EQ(run(pool, take(input)), protocol::InputItem(std::string("12345678")));
  EXPECT_EQ(run(pool, take(input)), std::nullopt);
}

}  // namespace
}  // namespace mcp::testing
