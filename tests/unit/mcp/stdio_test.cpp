#include "mcp/protocol/stdio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <csignal>
#include <string>
#include <vector>

#include "mcp_test_support.h"

namespace mcp::testing {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  void close_end(int which) {
    ::close(fds[which]);
    fds[which] = -1;
  }
  int fds[2] = {-1, -1};
};

asio::awaitable<std::vector<protocol::InputItem>> read_all(protocol::Input input) {
  std::vector<protocol::InputItem> items;
  while (auto item = co_await input.receive()) items.push_back(std::move(*item));
  co_return items;
}

TEST(StdioTransport, LinesAreSplitAtNewlinesAndALastUnfinishedLineCounts) {
  asio::thread_pool pool(2);
  Pipe pipe;
  protocol::Input input(pool.get_executor());
  protocol::read_lines(pipe.fds[0], input);
  const std::string bytes = "{\"a\":1}\nb\r\n\nlast";
  ASSERT_EQ(::write(pipe.fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  pipe.close_end(1);
  auto items = asio::co_spawn(pool, read_all(input), asio::use_future);
  const std::vector<protocol::InputItem> expected = {std::string("{\"a\":1}"), std::string("b\r"),
                                                     std::string(""), std::string("last")};
  const auto got = finish(items);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(std::get<std::string>(got[i]), std::get<std::string>(expected[i]));
  }
}

asio::awaitable<void> flush_soon(protocol::Output& output) {
  co_await output.flush(std::chrono::steady_clock::now() + 5s);
}

TEST(StdioTransport, OutputWritesWholeLinesInOrderAndSurvivesAClosedReader) {
  std::signal(SIGPIPE, SIG_IGN);
  asio::thread_pool pool(2);
  Pipe pipe;
  protocol::DescriptorOutput output(pipe.fds[1], pool.get_executor());
  output.write_line("first");
  output.write_line("second");
  auto flushed = asio::co_spawn(pool, flush_soon(output), asio::use_future);
  finish(flushed);
  char buffer[64] = {};
  const ssize_t got = ::read(pipe.fds[0], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "first\nsecond\n");

  // The peer is gone: writes fail quietly and flushing still returns.
  pipe.close_end(0);
  output.write_line("lost");
  output.write_line("also lost");
  auto flushed_again = asio::co_spawn(pool, flush_soon(output), asio::use_future);
  finish(flushed_again);
}

}  // namespace
}  // namespace mcp::testing
