#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

// Runs coroutines on a real two-thread pool, as the program does.
namespace mtproto::async::testing {

using namespace std::chrono_literals;

// Starts `coroutine` on the pool and returns its future.
template <typename T>
std::future<T> start(asio::thread_pool& pool, asio::awaitable<T> coroutine) {
  return asio::co_spawn(pool.get_executor(), std::move(coroutine), asio::use_future);
}

// Waits for a coroutine's result. A hang aborts the test binary loudly rather
// than leaving pool threads running on a test's stack.
template <typename T>
T finish(std::future<T>& future, std::chrono::seconds limit = 20s) {
  if (future.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "coroutine did not finish within %llds\n",
                 static_cast<long long>(limit.count()));
    std::abort();
  }
  return future.get();
}

template <typename T>
T run(asio::thread_pool& pool, asio::awaitable<T> coroutine) {
  auto future = start(pool, std::move(coroutine));
  return finish(future);
}

inline asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace mtproto::async::testing
