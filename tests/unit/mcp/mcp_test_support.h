#pragma once

#include <gtest/gtest.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "mcp/protocol/handler.h"
#include "mcp/protocol/rpc_error.h"
#include "mcp/protocol/transport.h"
#include "mtproto/async/notification.h"
#include "mtproto/check.h"
#include "mtproto/error.h"
#include "mtproto/tests/async_test_support.h"

// An in-memory stream and a scripted handler for driving sessions without standard input.
namespace mcp::testing {

using nlohmann::json;
using namespace std::chrono_literals;

// Collects the written lines; the test thread waits for them. Held, it stands for a peer that
// has stopped reading: lines then queue, the first of them as the one being written, until the
// test lets them through.
class MemoryOutput : public protocol::Output {
 public:
  void write_line(std::string line) override {
    {
      const std::lock_guard lock(mutex_);
      if (held_) {
        queued_.push_back(std::move(line));
      } else {
        lines_.push_back(std::move(line));
      }
    }
    changed_.notify_all();
  }

  asio::awaitable<void> flush(std::chrono::steady_clock::time_point) override { co_return; }

  std::size_t backlog() const override {
    const std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (std::size_t i = 1; i < queued_.size(); ++i) bytes += queued_[i].size();
    return bytes;
  }

  void on_backlog_shrunk(std::function<void()> shrunk) override {
    const std::lock_guard lock(mutex_);
    shrunk_ = std::move(shrunk);
  }

  // From now on lines queue instead of being written.
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }

  // Writes the first queued line, as a peer that reads it does.
  void let_one_through() {
    std::function<void()> shrunk;
    {
      const std::lock_guard lock(mutex_);
      ASSERT_FALSE(queued_.empty());
      lines_.push_back(std::move(queued_.front()));
      queued_.pop_front();
      shrunk = shrunk_;
    }
    changed_.notify_all();
    if (shrunk) shrunk();
  }

  // The lines once at least `count` were written; a hang aborts the test binary loudly.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 20s, [&] { return lines_.size() >= count; })) {
      std::fprintf(stderr, "expected %zu written lines, got %zu\n", count, lines_.size());
      std::abort();
    }
    return lines_;
  }

  std::vector<std::string> lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

  // Every line as the JSON it holds, each checked to be one whole JSON-RPC message.
  std::vector<json> messages() const {
    std::vector<json> parsed;
    for (const std::string& line : lines()) {
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      parsed.push_back(json::parse(line));
      EXPECT_EQ(parsed.back().value("jsonrpc", ""), "2.0") << line;
    }
    return parsed;
  }

  // How many lines were written or queued.
  std::size_t total() const {
    const std::lock_guard lock(mutex_);
    return lines_.size() + queued_.size();
  }

  // Waits until at least `count` lines were written or queued; a hang aborts the test binary.
  void wait_for_queued(std::size_t count) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 20s, [&] { return lines_.size() + queued_.size() >= count; })) {
      std::fprintf(stderr, "expected %zu lines, got %zu\n", count, lines_.size() + queued_.size());
      std::abort();
    }
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool held_ = false;
  std::deque<std::string> queued_;
  std::function<void()> shrunk_;
};

// An answer turn that is always free, for calling a handler outside a session.
inline asio::awaitable<void> turn_now() { co_return; }

// Offers "echo" (its params back), "slow" (waits until released, then answers; a cancelled wait
// is counted), "large" (waits for its turn, notes its params' "n" as started, waits until
// released and answers with "bytes" of padding), "refuse" (a JSON-RPC error), "fail" (an
// operation failure) and "bug" (a broken invariant).
class ScriptedHandler : public protocol::Handler {
 public:
  explicit ScriptedHandler(asio::any_io_executor executor) : gate_(std::move(executor)) {}

  protocol::ServerInfo get_info() const override {
    return {"scripted", "1.2.3", "Use echo.", json{{"tools", json::object()}}};
  }

  asio::awaitable<json> handle_request(std::string method, json params,
                                       protocol::AnswerTurn turn) override {
    if (method == "echo") co_return json{{"params", params}};
    if (method == "large") {
      co_await turn.wait();
      {
        const std::lock_guard lock(mutex_);
        started_.push_back(params.at("n"));
      }
      changed_.notify_all();
      co_await gate_.wait();
      co_return json{{"pad", std::string(params.at("bytes").get<std::size_t>(), 'x')}};
    }
    if (method == "slow") {
      try {
        co_await gate_.wait();
      } catch (const std::system_error&) {
        count_abort();
        throw;
      }
      co_return json{{"done", true}};
    }
    if (method == "refuse") throw protocol::RpcError(protocol::rpc_code::kInvalidParams, "no");
    if (method == "fail") throw mtproto::Error("it failed");
    if (method == "bug") throw mtproto::BrokenInvariant("it broke");
    throw protocol::RpcError(protocol::rpc_code::kMethodNotFound, "Method not found");
  }

  // Lets one waiting "slow" request answer.
  void release() { gate_.notify(); }

  // The "n" of each "large" request that has started, in the order they started.
  std::vector<json> started() const {
    const std::lock_guard lock(mutex_);
    return started_;
  }

  // Waits until `count` "large" requests have started; a hang aborts the test.
  void wait_for_started(std::size_t count) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 20s, [&] { return started_.size() >= count; })) {
      std::fprintf(stderr, "expected %zu started requests, got %zu\n", count, started_.size());
      std::abort();
    }
  }

  // Waits until `count` "slow" requests have had their wait cancelled; a hang aborts the test.
  void wait_for_aborts(int count) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 20s, [&] { return aborts_ >= count; })) {
      std::fprintf(stderr, "expected %d cancelled waits, got %d\n", count, aborts_);
      std::abort();
    }
  }

 private:
  void count_abort() {
    {
      const std::lock_guard lock(mutex_);
      ++aborts_;
    }
    changed_.notify_all();
  }

  mtproto::async::Notification gate_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int aborts_ = 0;
  std::vector<json> started_;
};

using mtproto::async::testing::finish;

inline json load_golden(const std::string& name) {
  std::ifstream file(std::string(VINTORAK_SOURCE_DIR) + "/tests/unit/mcp/golden/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(text.str());
}

}  // namespace mcp::testing
