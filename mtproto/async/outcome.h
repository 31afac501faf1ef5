#pragma once

#include <asio/awaitable.hpp>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace mtproto::async {

// The result or the exception of an operation, so that a failure ends a race at once: Asio's
// `||` waits for the first success and would otherwise let a quick failure sit until another
// of the racers finishes.
template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;

  // The result, or the operation's exception thrown again.
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct Outcome<void> {
  std::exception_ptr error;

  void take() const {
    if (error) std::rethrow_exception(error);
  }
};

// Runs `operation` to its end, and holds what it gave or threw.
template <typename T>
asio::awaitable<Outcome<T>> capture(asio::awaitable<T> operation) {
  Outcome<T> outcome;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(operation);
    } else {
      outcome.value.emplace(co_await std::move(operation));
    }
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

}  // namespace mtproto::async
