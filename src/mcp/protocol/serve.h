#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <exception>
#include <functional>
#include <memory>

#include "mcp/protocol/handler.h"
#include "mcp/protocol/session.h"
#include "mcp/protocol/transport.h"
#include "mtproto/async/channel.h"

namespace mcp::protocol {

// A session whose handshake has succeeded, running on its own task.
class RunningSession {
 public:
  RunningSession(std::shared_ptr<Session> session,
                 mtproto::async::Channel<std::exception_ptr> ended);

  // Asks the session to stop reading and to wind down. Thread-safe.
  void cancel() { session_->cancel(); }

  // The session's end: returns once it has ended, by itself or after cancel(), and throws the
  // failure of its task. Await it once.
  asio::awaitable<void> completion();

 private:
  std::shared_ptr<Session> session_;
  mtproto::async::Channel<std::exception_ptr> ended_;
};

// Serves `handler` on `input` and `output` with a session running on `executor`, and returns once
// the handshake has succeeded. `on_handshake` runs just before the answer that completes it is
// queued. Throws mtproto::Error when the session ends first (the peer closed its input without a
// handshake, or reading failed).
asio::awaitable<RunningSession> serve(std::shared_ptr<Handler> handler, Input input,
                                      std::shared_ptr<Output> output,
                                      asio::any_io_executor executor,
                                      std::function<void()> on_handshake);

}  // namespace mcp::protocol
