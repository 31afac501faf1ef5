#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <variant>

#include "mtproto/async/channel.h"

// The two directions of the stream a session serves, apart from where the bytes go: standard
// input and output in the program, memory in tests.
namespace mcp::protocol {

// Reading the peer's stream failed; the text says why.
struct ReadFailure {
  std::string message;
};

// One item of the peer's stream: a line without its newline, or the failure that ended it.
// The end of input is the channel being closed.
using InputItem = std::variant<std::string, ReadFailure>;
using Input = mtproto::async::Channel<InputItem>;

// Where the session's lines go. Writing never waits for the peer.
class Output {
 public:
  virtual ~Output() = default;

  // Queues one message line (no newline in it) to be written whole, after every line queued
  // before it. Thread-safe.
  virtual void write_line(std::string line) = 0;

  // Waits until every queued line has been written, or `deadline` has passed.
  virtual asio::awaitable<void> flush(std::chrono::steady_clock::time_point deadline) = 0;
};

}  // namespace mcp::protocol
