#pragma once

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "mcp/protocol/session.h"
#include "unit/mcp/mcp_test_support.h"

namespace mcp::testing {

// One session on an in-memory stream, run on a two-thread pool as the program runs it.
class SessionFixture : public ::testing::Test {
 protected:
  void start(protocol::SessionLimits limits = {}) {
    session_ = std::make_shared<protocol::Session>(
        handler_, input_, output_, pool_.get_executor(),
        [this] {
          lines_at_handshake_ = output_->lines().size();
          ++handshakes_;
        },
        limits);
    ended_ = asio::co_spawn(pool_, session_->run(), asio::use_future);
  }

  void send(const json& message) { input_.send(message.dump()); }
  void send_line(std::string line) { input_.send(std::move(line)); }

  // Closes the input, as a peer does, and waits for the session to end.
  protocol::EndReason end() {
    input_.close();
    return finish(ended_);
  }

  static json request(json id, std::string method, json params = nullptr) {
    json message{{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"method", std::move(method)}};
    if (!params.is_null()) message["params"] = std::move(params);
    return message;
  }

  // Params that declare the stateless revision.
  static json stateless(json params = json::object()) {
    params["_meta"]["io.modelcontextprotocol/protocolVersion"] = "2026-07-28";
    return params;
  }

  static json initialize(json id, std::string version = "2025-06-18") {
    return request(std::move(id), "initialize",
                   {{"protocolVersion", std::move(version)},
                    {"capabilities", json::object()},
                    {"clientInfo", {{"name", "test"}, {"version", "1"}}}});
  }

  asio::thread_pool pool_{2};
  protocol::Input input_{pool_.get_executor()};
  std::shared_ptr<MemoryOutput> output_ = std::make_shared<MemoryOutput>();
  std::shared_ptr<ScriptedHandler> handler_ =
      std::make_shared<ScriptedHandler>(pool_.get_executor());
  std::atomic<int> handshakes_ = 0;
  std::atomic<std::size_t> lines_at_handshake_ = 0;
  std::shared_ptr<protocol::Session> session_;
  std::future<protocol::EndReason> ended_;
};

}  // namespace mcp::testing
