#pragma once

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>
#include <functional>
#include <string>
#include <variant>

#include "mtproto/error.h"
#include "service/service.h"
#include "support/program/telegram.h"

// Operations of the chat service's pieces run with a service's checked client, as the service's
// own operations run them.
namespace service_test {

// What an operation gave: its value, or the text of its error.
template <typename T>
using Outcome = std::variant<T, std::string>;

// Runs `operation` with the client of `service`, holding the service's lock. The service
// outlives the call: it waits for the coroutine to end.
template <typename T>
Outcome<T> attempt(asio::thread_pool& pool, service::Service& service,
                   std::function<asio::awaitable<T>(mtproto::net::Client)> operation) {
  // Lends `owner`: run_on waits for the coroutine to end.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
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
  return test_support::run_on(pool, body(service, std::move(operation)));
}

// The error text of an outcome, or "" when it succeeded.
template <typename T>
std::string error_of(const Outcome<T>& outcome) {
  const auto* error = std::get_if<std::string>(&outcome);
  return error == nullptr ? "" : *error;
}

}  // namespace service_test
