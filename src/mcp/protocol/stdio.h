#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "mcp/protocol/transport.h"
#include "mtproto/async/notification.h"

// The session's stream on file descriptors (standard input and output). Each direction has a
// thread of its own, so a blocking read or write never occupies the async workers, and neither
// keeps the process alive: both threads are detached, and may outlive the executor's context
// (a read of stdin may never return, a write may wait on a peer that reads no more). They reach
// into that context only until the session lets go of them (DescriptorStream).
namespace mcp::protocol {

// Starts a thread that reads `fd` to its end, sends each line into `input` and closes it then;
// a read error is sent as ReadFailure first. A last line without a newline still counts; one
// longer than kMaxLineBytes is sent as OverlongLine and none of it is kept. The thread reads on
// only while `input` has room, and stops early once `input` is closed by its reader; from then
// on it holds and reaches nothing of the executor's context (InputSender). Throws
// std::system_error when the thread cannot be started.
void read_lines(int fd, const Input& input);

// Writes lines to `fd` from a thread of its own, in the order they were queued, each followed by
// a newline. Once a write fails (the peer closed its end), later lines are dropped.
class DescriptorOutput : public Output {
 public:
  // Throws std::system_error when the thread cannot be started.
  DescriptorOutput(int fd, const asio::any_io_executor& executor);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  void write_line(std::string line) override;
  asio::awaitable<void> flush(std::chrono::steady_clock::time_point deadline) override;
  std::size_t backlog() const override;
  void on_backlog_shrunk(std::function<void()> shrunk) override;

  // Cuts the writing thread off from the session's side: from now on it wakes nothing and calls
  // nothing there, and what it held of the executor's context is released here, once a call of
  // the backlog callback in progress has returned (so that callback must not call this). Lines
  // already queued are still written, but flush() no longer learns of it. Called once the session
  // has ended, before the executor's context is destroyed; the destructor calls it too.
  void unbind();

 private:
  struct State;
  static void write_lines(int fd, const std::shared_ptr<State>& state);

  mtproto::async::Notification written_;
  std::shared_ptr<State> state_;
};

// Standard input and output as one session's stream: the input fed by read_lines and a
// DescriptorOutput. Held until the session is over, whichever way it ends; destroying it closes
// the input and unbinds the output, so that the two threads, which live on, hold and reach
// nothing of the executor's context when that context is destroyed after it.
class DescriptorStream {
 public:
  // Throws std::system_error when a thread cannot be started.
  DescriptorStream(int input_fd, int output_fd, const asio::any_io_executor& executor);
  // Closing throws only when a mutex fails; the process ends then.
  ~DescriptorStream();  // NOLINT(bugprone-exception-escape)
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;

  const Input& input() const { return input_; }
  const std::shared_ptr<DescriptorOutput>& output() const { return output_; }

 private:
  Input input_;
  std::shared_ptr<DescriptorOutput> output_;
};

}  // namespace mcp::protocol
