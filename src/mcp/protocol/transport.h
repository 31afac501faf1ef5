#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "mcp/protocol/lines.h"
#include "mtproto/async/channel.h"

// The two directions of the stream a session serves, apart from where the bytes go: standard
// input and output in the program, memory in tests.
namespace mcp::protocol {

// Reading the peer's stream failed; the text says why.
struct ReadFailure {
  std::string message;

  friend bool operator==(const ReadFailure&, const ReadFailure&) = default;
};

// One item of the peer's stream: a line without its newline, the mark of a line too long to
// take in, or the failure that ended the stream. The end of input is the input being closed.
using InputItem = std::variant<std::string, OverlongLine, ReadFailure>;

// How many bytes of lines may wait between the reader and the session: enough for a burst of
// requests, while a session that stops taking lines soon stops the reading too.
inline constexpr std::size_t kInputWaitingBytes = std::size_t{1} << 20;

class InputSender;

// The peer's stream as the session takes it in: items in the order they were read, with a bound
// on the bytes of the lines read and not yet taken. A session that stops taking lines (its
// answers are not being read) thereby stops the reading, and the peer's further writes wait in
// its pipe instead of piling up in memory. Copies share one input.
class Input {
 public:
  explicit Input(asio::any_io_executor executor, std::size_t waiting_bytes = kInputWaitingBytes);

  // Hands one item over, after those before it. Blocks the calling thread while the lines waiting
  // would pass the bound; a line larger than the bound waits until none does. False, and the item
  // is dropped, once the input is closed. Thread-safe.
  bool send(InputItem item);

  // Refuses further items and wakes a blocked send(); the items already handed over stay
  // readable. Thread-safe.
  void close();

  // Whether close() was called: at the end of the stream, or by the reader. Thread-safe.
  bool closed() const;

  // Calls `closed`, on the closing thread, when the input is closed. Set before the input is
  // handed to its writer.
  void on_close(std::function<void()> closed);

  // The next item, whose bytes then no longer count against the bound; empty once the input is
  // closed and drained.
  asio::awaitable<std::optional<InputItem>> receive();

  // The sending end for a thread of its own (see InputSender).
  InputSender sender() const;

 private:
  friend class InputSender;
  struct Room;

  mtproto::async::Channel<InputItem> items_;
  std::shared_ptr<Room> room_;
};

// The sending end of an Input, for a thread that may outlive the context of the input's executor
// (the reader of standard input: its read may never return). It reaches that context only while
// the input is open, under the lock that close() takes, and holds nothing of it once the input is
// closed: the close lets go of the channel and of the close callback on the closing side.
class InputSender {
 public:
  // As Input::send.
  bool send(InputItem item);

  // Closes the input at the end of the stream. The close runs on the input's executor, which
  // thereby releases this end's hold on the channel there; once the input is closed, nothing
  // happens.
  void close_at_end();

 private:
  friend class Input;
  explicit InputSender(std::shared_ptr<Input::Room> room) : room_(std::move(room)) {}

  std::shared_ptr<Input::Room> room_;
};

// Where the session's lines go. Writing never waits for the peer; the session watches the backlog
// instead, and stops making answers while it is over its bound.
class Output {
 public:
  virtual ~Output() = default;

  // Queues one message line (no newline in it) to be written whole, after every line queued
  // before it. Thread-safe.
  virtual void write_line(std::string line) = 0;

  // Waits until every queued line has been written, or `deadline` has passed.
  virtual asio::awaitable<void> flush(std::chrono::steady_clock::time_point deadline) = 0;

  // The bytes of the lines queued behind the one being written. Thread-safe.
  virtual std::size_t backlog() const = 0;

  // Calls `shrunk` each time the backlog has become smaller, from any thread and never while
  // holding a lock that the output's other calls take. Set once, before the first line is queued.
  virtual void on_backlog_shrunk(std::function<void()> shrunk) = 0;
};

}  // namespace mcp::protocol
