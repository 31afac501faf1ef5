#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "mcp/protocol/transport.h"

// The session's stream on file descriptors (standard input and output). Each direction has a
// thread of its own, so a blocking read or write never occupies the async workers, and neither
// keeps the process alive: both threads are detached and share only reference-counted state.
namespace mcp::protocol {

// Starts a thread that reads `fd` to its end, sends each line into `input` and closes it then;
// a read error is sent as ReadFailure first. A last line without a newline still counts; one
// longer than kMaxLineBytes is sent as OverlongLine and none of it is kept. The thread reads on
// only while `input` has room, and stops early once `input` is closed by its reader. Throws
// std::system_error when the thread cannot be started.
void read_lines(int fd, Input input);

// Writes lines to `fd` from a thread of its own, in the order they were queued, each followed by
// a newline. Once a write fails (the peer closed its end), later lines are dropped.
class DescriptorOutput : public Output {
 public:
  // Throws std::system_error when the thread cannot be started.
  DescriptorOutput(int fd, const asio::any_io_executor& executor);

  void write_line(std::string line) override;
  asio::awaitable<void> flush(std::chrono::steady_clock::time_point deadline) override;
  std::size_t backlog() const override;
  void on_backlog_shrunk(std::function<void()> shrunk) override;

 private:
  struct State;
  static void write_lines(int fd, const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace mcp::protocol
