#include "mcp/protocol/serve.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <future>
#include <memory>
#include <optional>

#include "mtproto/error.h"
#include "unit/mcp/mcp_test_support.h"

namespace mcp::testing {
namespace {

class Serving : public ::testing::Test {
 protected:
  // Held in an optional: a future needs a value it can make before the result is in.
  using MaybeSession = std::optional<protocol::RunningSession>;

  asio::awaitable<MaybeSession> serve() {
    co_return co_await protocol::serve(handler_, input_, output_, pool_.get_executor(),
                                       [this] { ++hooks_; });
  }

  std::future<MaybeSession> start() { return asio::co_spawn(pool_, serve(), asio::use_future); }

  static asio::awaitable<void> completion_of(protocol::RunningSession session) {
    co_await session.completion();
  }

  void send(const json& message) { input_.send(message.dump()); }

  std::string failure_of(std::future<MaybeSession>& serving) {
    try {
      finish(serving);
    } catch (const mtproto::Error& error) {
      return error.what();
    }
    return "no failure";
  }

  asio::thread_pool pool_{2};
  protocol::Input input_{pool_.get_executor()};
  std::shared_ptr<MemoryOutput> output_ = std::make_shared<MemoryOutput>();
  std::shared_ptr<ScriptedHandler> handler_ =
      std::make_shared<ScriptedHandler>(pool_.get_executor());
  std::atomic<int> hooks_ = 0;
};

const json kInitialize = {{"jsonrpc", "2.0"},
                          {"id", 1},
                          {"method", "initialize"},
                          {"params", {{"protocolVersion", "2025-11-25"}}}};

TEST_F(Serving, ReturnsOnceInitializeSucceededAndEndsWithTheInput) {
  auto serving = start();
  send(kInitialize);
  protocol::RunningSession session = *finish(serving);
  EXPECT_EQ(hooks_, 1);
  input_.close();
  auto ended = asio::co_spawn(pool_, completion_of(session), asio::use_future);
  finish(ended);
  EXPECT_EQ(output_->lines().size(), 1u);
}

TEST_F(Serving, InputEndingBeforeTheHandshakeIsAFailure) {
  auto serving = start();
  send(json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "ping"}});
  input_.close();
  EXPECT_EQ(failure_of(serving),
            "The MCP client closed its input before the initialization handshake");
  EXPECT_EQ(hooks_, 0);
}

TEST_F(Serving, StatelessCallRunningAtTheEndOfInputStillCompletesTheHandshake) {
  auto serving = start();
  send(json{{"jsonrpc", "2.0"},
            {"id", 1},
            {"method", "slow"},
            {"params", {{"_meta", {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"}}}}}});
  input_.close();
  handler_->release();
  protocol::RunningSession session = *finish(serving);
  auto ended = asio::co_spawn(pool_, completion_of(session), asio::use_future);
  finish(ended);
  EXPECT_EQ(output_->lines().size(), 1u);
}

TEST_F(Serving, ReadFailureEndsTheSessionWithItsText) {
  auto serving = start();
  input_.send(protocol::ReadFailure{"Cannot read standard input: Input/output error"});
  EXPECT_EQ(failure_of(serving), "Cannot read standard input: Input/output error");

  protocol::Input later(pool_.get_executor());
  input_ = later;
  auto serving_again = start();
  send(kInitialize);
  protocol::RunningSession session = *finish(serving_again);
  input_.send(protocol::ReadFailure{"Cannot read standard input: Bad file descriptor"});
  auto ended = asio::co_spawn(pool_, completion_of(session), asio::use_future);
  EXPECT_THROW(finish(ended), mtproto::Error);
}

}  // namespace
}  // namespace mcp::testing
