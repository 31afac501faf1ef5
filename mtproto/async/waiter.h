#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/cancellation_state.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <utility>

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

// Runs `wait` on the primitive's strand and awaits it. Asio 1.22's co_spawn hands the caller's
// cancellation straight to the spawned coroutine, on whichever thread the caller is cancelled,
// where it would reach into a waiter's timer while the strand finishes with it. The caller's
// cancellation is posted to the strand instead, and emitted there.
template <typename T>
asio::awaitable<T> run_on_strand(Strand strand, asio::awaitable<T> wait) {
  auto relay = std::make_shared<asio::cancellation_signal>();
  const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  asio::cancellation_slot caller = state.slot();
  if (caller.is_connected()) {
    caller.assign([strand, relay](asio::cancellation_type type) {
      asio::post(strand, [relay, type] { relay->emit(type); });
    });
  }
  // Whatever the outcome, the caller's slot lets go of the relay.
  struct Release {
    asio::cancellation_slot slot;
    ~Release() {
      if (slot.is_connected()) slot.clear();
    }
  } release{caller};
  co_return co_await asio::co_spawn(
      strand, std::move(wait), asio::bind_cancellation_slot(relay->slot(), asio::use_awaitable));
}

}  // namespace mtproto::async::detail
