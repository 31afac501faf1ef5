#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <variant>

#include "config/config.h"
#include "fake_dc.h"
#include "mtproto/error.h"
#include "service/service.h"

// Chat services on a session seeded for the fake data center, and operations run with their
// checked client.
namespace service_test {

template <typename T>
T run_on(asio::thread_pool& pool, asio::awaitable<T> coroutine) {
  using namespace std::chrono_literals;
  auto future = asio::co_spawn(pool, std::move(coroutine), asio::use_future);
  if (future.wait_for(60s) != std::future_status::ready) std::abort();
  return future.get();
}

inline config::Config config_for(const net_test::FakeDc& dc) {
  config::Config config;
  config.data_dir = dc.directory();
  config.env[config::kApiIdKey] = "12345";
  config.env[config::kApiHashKey] = "0123456789abcdef0123456789abcdef";
  return config;
}

// What an operation gave: its value, or the text of its error.
template <typename T>
using Outcome = std::variant<T, std::string>;

// Runs `operation` with the client of `service`, holding the service's lock as a service
// operation does.
template <typename T>
Outcome<T> attempt(asio::thread_pool& pool, service::Service& service,
                   std::function<asio::awaitable<T>(mtproto::net::Client)> operation) {
  auto body = [](service::Service& owner,
                 std::function<asio::awaitable<T>(mtproto::net::Client)> run)
      -> asio::awaitable<Outcome<T>> {
    const service::Service::Locked locked = co_await owner.lock();
    const auth::Telegram* telegram = co_await owner.client(*locked.state);
    try {
      co_return co_await run(telegram->client());
    } catch (const mtproto::Error& error) {
      co_return error.joined();
    }
  };
  return run_on(pool, body(service, std::move(operation)));
}

// The error text of an outcome, or "" when it succeeded.
template <typename T>
std::string error_of(const Outcome<T>& outcome) {
  const auto* error = std::get_if<std::string>(&outcome);
  return error == nullptr ? "" : *error;
}

}  // namespace service_test
