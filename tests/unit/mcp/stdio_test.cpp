#include "mcp/protocol/stdio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "unit/mcp/mcp_test_support.h"
#include "unit/mcp/pipe.h"

namespace mcp::testing {
namespace {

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
  EXPECT_EQ(finish(items), expected);
}

// A peer may hand over non-blocking descriptors; a read or write that would block then waits.
TEST(StdioTransport, NonBlockingDescriptorsWaitInsteadOfFailing) {
  std::signal(SIGPIPE, SIG_IGN);
  asio::thread_pool pool(2);
  Pipe in;
  Pipe out;
  ASSERT_EQ(::fcntl(in.fds[0], F_SETFL, O_NONBLOCK), 0);
  ASSERT_EQ(::fcntl(out.fds[1], F_SETFL, O_NONBLOCK), 0);

  protocol::Input input(pool.get_executor());
  protocol::read_lines(in.fds[0], input);
  protocol::DescriptorOutput output(out.fds[1], pool.get_executor());
  const std::string line(1000, 'x');
  constexpr std::size_t kLines = 300;  // several times what a pipe holds
  for (std::size_t i = 0; i < kLines; ++i) output.write_line(line);

  std::string received;
  char buffer[65536];
  pollfd readable{out.fds[0], POLLIN, 0};
  while (received.size() < kLines * (line.size() + 1) && ::poll(&readable, 1, 5000) == 1) {
    const ssize_t got = ::read(out.fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(received.size(), kLines * (line.size() + 1));
  EXPECT_EQ(received.find_first_not_of("x\n"), std::string::npos);

  const std::string request = "ping\n";
  ASSERT_EQ(::write(in.fds[1], request.data(), request.size()), 5);
  in.close_end(1);
  auto items = asio::co_spawn(pool, read_all(input), asio::use_future);
  const auto got = finish(items);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<std::string>(got[0]), "ping");
}

asio::awaitable<void> flush_soon(std::shared_ptr<protocol::Output> output) {
  co_await output->flush(std::chrono::steady_clock::now() + 5s);
}

TEST(StdioTransport, OutputWritesWholeLinesInOrderAndSurvivesAClosedReader) {
  std::signal(SIGPIPE, SIG_IGN);
  asio::thread_pool pool(2);
  Pipe pipe;
  auto output = std::make_shared<protocol::DescriptorOutput>(pipe.fds[1], pool.get_executor());
  output->write_line("first");
  output->write_line("second");
  auto flushed = asio::co_spawn(pool, flush_soon(output), asio::use_future);
  finish(flushed);
  char buffer[64] = {};
  const ssize_t got = ::read(pipe.fds[0], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "first\nsecond\n");

  // The peer is gone: writes fail quietly and flushing still returns.
  pipe.close_end(0);
  output->write_line("lost");
  output->write_line("also lost");
  auto flushed_again = asio::co_spawn(pool, flush_soon(output), asio::use_future);
  finish(flushed_again);
}

// The backlog is what waits behind the line being written, and each line taken for writing
// makes it shrink.
TEST(StdioTransport, TheBacklogIsWhatWaitsBehindTheLineBeingWritten) {
  std::signal(SIGPIPE, SIG_IGN);
  asio::thread_pool pool(2);
  Pipe pipe;
  protocol::DescriptorOutput output(pipe.fds[1], pool.get_executor());
  std::atomic<int> shrunk = 0;
  output.on_backlog_shrunk([&] { ++shrunk; });
  const std::string first(std::size_t{1} << 20, 'a');  // more than a pipe holds
  output.write_line(first);
  output.write_line("bb");
  output.write_line("ccc");
  // The first line's write blocks on the full pipe; the others wait behind it. The callback runs
  // just after the line is taken, so it is waited for as well.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while ((output.backlog() != 5 || shrunk == 0) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(output.backlog(), 5u);
  EXPECT_EQ(shrunk, 1);

  std::size_t received = 0;
  char buffer[65536];
  while (received < first.size() + 1 + 3 + 4) {
    const ssize_t got = ::read(pipe.fds[0], buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    received += static_cast<std::size_t>(got);
  }
  EXPECT_EQ(output.backlog(), 0u);
  EXPECT_EQ(shrunk, 3);
}

}  // namespace
}  // namespace mcp::testing
