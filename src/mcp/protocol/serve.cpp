#include "mcp/protocol/serve.h"

#include <asio/co_spawn.hpp>
#include <optional>
#include <utility>

#include "mtproto/error.h"

namespace mcp::protocol {

RunningSession::RunningSession(std::shared_ptr<Session> session,
                               mtproto::async::Channel<std::exception_ptr> ended)
    : session_(std::move(session)), ended_(std::move(ended)) {}

asio::awaitable<void> RunningSession::completion() {
  const std::optional<std::exception_ptr> failure = co_await ended_.receive();
  if (failure && *failure) std::rethrow_exception(*failure);
}

asio::awaitable<RunningSession> serve(std::shared_ptr<Handler> handler, Input input,
                                      std::shared_ptr<Output> output,
                                      asio::any_io_executor executor,
                                      std::function<void()> on_handshake) {
  mtproto::async::Channel<bool> handshake(executor);
  mtproto::async::Channel<std::exception_ptr> ended(executor);
  auto session =
      std::make_shared<Session>(std::move(handler), std::move(input), std::move(output), executor,
                                [on_handshake = std::move(on_handshake), handshake]() mutable {
                                  if (on_handshake) on_handshake();
                                  handshake.send(true);
                                });
  asio::co_spawn(executor, session->run(),
                 [session, ended, handshake](std::exception_ptr failure, EndReason) mutable {
                   ended.send(std::move(failure));
                   handshake.close();
                 });

  if (!co_await handshake.receive()) {
    const std::optional<std::exception_ptr> failure = co_await ended.receive();
    if (failure && *failure) std::rethrow_exception(*failure);
    throw mtproto::Error("The MCP client closed its input before the initialization handshake");
  }
  co_return RunningSession(std::move(session), std::move(ended));
}

}  // namespace mcp::protocol
