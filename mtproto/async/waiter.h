#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <memory>

// The wake-up mechanism shared by the async kit: a suspended coroutine waits on
// a timer of its own, and is woken by cancelling that timer. Timers are not
// thread-safe, so each primitive keeps its timers on one strand and wakes them
// by posting there; the primitive's own state sits behind a std::mutex so that
// senders and notifiers on any thread never wait.
namespace mtproto::async::detail {

using Strand = asio::strand<asio::any_io_executor>;

struct Waiter {
  Waiter(const Strand& strand, asio::steady_timer::time_point deadline) : timer(strand, deadline) {}

  asio::steady_timer timer;
  // Set, under the owning primitive's mutex, by whoever wakes this waiter.
  bool woken = false;
};

// Called with the primitive's mutex held, after setting `waiter->woken`.
inline void wake(const Strand& strand, std::shared_ptr<Waiter> waiter) {
  asio::post(strand, [waiter = std::move(waiter)] { waiter->timer.cancel(); });
}

}  // namespace mtproto::async::detail
