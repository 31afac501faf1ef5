#pragma once

#include <spdlog/spdlog.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "mtproto/net/client.h"
#include "mtproto/net/pool.h"
#include "mtproto/tl/api/Config.h"
#include "mtproto/tl/api/functions/help_getConfig.h"
#include "net/test_budget.h"
#include "support/accounts.h"
#include "support/credentials.h"
#include "support/fake_dc.h"

namespace net_test {

using test_support::account;
using test_support::FakeDc;

// How long after the test's budget a coroutine still has to report that its own wait, bounded by
// the budget, ran out.
constexpr std::chrono::seconds kReportGrace{10};

// Waits for a coroutine's result within the test's budget; a hang aborts loudly instead of
// leaving pool threads running on the test's stack.
template <typename T>
T finish(std::future<T>& future) {
  if (future.wait_until(test_deadline() + kReportGrace) != std::future_status::ready) {
    std::fprintf(stderr, "coroutine did not finish within the test's budget of %llds\n",
                 static_cast<long long>(kTestBudget.count()));
    std::abort();
  }
  return future.get();
}

// Waits within the test's budget until `condition` holds; false when the budget ran out first.
template <typename Condition>
bool eventually(Condition condition) {
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= test_deadline()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A pool with its runner on a two-thread pool, as the program runs it, and a client.
class PoolUnderTest {
 public:
  PoolUnderTest(const FakeDc& dc, std::shared_ptr<mtproto::store::SessionStore> store,
                mtproto::net::PoolOptions options = {})
      : store_(std::move(store)) {
    if (std::getenv("NET_TEST_DEBUG") != nullptr) spdlog::set_level(spdlog::level::debug);
    auto params = mtproto::net::ConnectionParams::with_defaults(test_support::kApiId,
                                                                "vintorak CLI / MCP", "0.1.0");
    options.rsa_keys.add(dc.rsa_key());
    auto created = mtproto::net::create_pool(threads_.get_executor(), store_, params, options);
    handle_.emplace(created.handle);
    updates_.emplace(created.updates);
    client_.emplace(created.handle);
    runner_ = asio::co_spawn(threads_.get_executor(), created.runner.run(), asio::use_future);
  }

  ~PoolUnderTest() {
    handle_->quit();
    finish(runner_);
    threads_.join();
  }

  // Runs a coroutine on the pool's threads and waits for it.
  template <typename T>
  T run(asio::awaitable<T> coroutine) {
    auto future = asio::co_spawn(threads_.get_executor(), std::move(coroutine), asio::use_future);
    return finish(future);
  }

  const mtproto::net::Client& client() const { return *client_; }
  const mtproto::net::PoolHandle& handle() const { return *handle_; }
  mtproto::net::UpdateReceiver& updates() { return *updates_; }
  asio::any_io_executor executor() { return threads_.get_executor(); }

 private:
  asio::thread_pool threads_{2};
  std::shared_ptr<mtproto::store::SessionStore> store_;
  std::optional<mtproto::net::PoolHandle> handle_;
  std::optional<mtproto::net::UpdateReceiver> updates_;
  std::optional<mtproto::net::Client> client_;
  std::future<void> runner_;
};

// The DC that answers help.getConfig: the cheapest request that shows where a call went.
inline asio::awaitable<std::int32_t> config_dc(mtproto::net::Client client) {
  auto config = co_await client.invoke(mtproto::tl::help_getConfig{});
  co_return mtproto::tl::as<mtproto::tl::config>(config)->this_dc;
}

}  // namespace net_test
