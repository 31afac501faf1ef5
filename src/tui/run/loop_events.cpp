#include "tui/run/loop_events.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/signal_set.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>

namespace tui {

struct SignalStreams::State {
  explicit State(const asio::any_io_executor& executor) : set(executor), arrivals(executor) {}

  asio::signal_set set;
  // Filled from `arrivals` by take(); used on the loop's thread only.
  std::array<unsigned, kSignals.size()> counts{};
  // The number of each signal as it arrives, so that none is lost while the
  // loop is busy elsewhere. Closed when the streams are destroyed.
  mtproto::async::Channel<int> arrivals;
};

SignalStreams::SignalStreams(const asio::any_io_executor& executor)
    : state_(std::make_shared<State>(executor)) {
  for (const int number : kSignals) state_->set.add(number);
  asio::co_spawn(executor, listen(state_), asio::detached);
}

// A signal may have been taken from the system already, its delivery to the
// listener still queued: cancelling the wait alone misses it, and the listener,
// woken with that signal, would wait again for good, holding the signals and
// the loop's context. So the signals are given back to the system here, and the
// closed channel ends the listener whichever way it wakes.
// NOLINTNEXTLINE(bugprone-exception-escape): see loop_events.h
SignalStreams::~SignalStreams() {
  state_->arrivals.close();
  asio::error_code ignored;  // the listener ends with the channel closed in any case
  state_->set.clear(ignored);
  state_->set.cancel(ignored);
}

asio::awaitable<void> SignalStreams::listen(std::shared_ptr<State> state) {
  for (;;) {
    asio::error_code error;
    const int number =
        co_await state->set.async_wait(asio::redirect_error(asio::use_awaitable, error));
    if (error || !state->arrivals.send(number)) co_return;
  }
}

bool SignalStreams::take(std::size_t index) {
  while (const auto number = state_->arrivals.try_receive()) {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (kSignals[i] == *number) ++state_->counts[i];
    }
  }
  if (state_->counts[index] == 0) return false;
  --state_->counts[index];
  return true;
}

asio::awaitable<void> SignalStreams::wait() { co_await state_->arrivals.wait(); }

LoopSources::LoopSources(const asio::any_io_executor& loop_executor)
    : input_(loop_executor),
      responses_(loop_executor),
      signals_(loop_executor),
      timer_(loop_executor),
      random_(static_cast<std::uint_fast32_t>(
          std::chrono::steady_clock::now().time_since_epoch().count())) {}

// See loop_events.h.
// NOLINTNEXTLINE(bugprone-exception-escape)
LoopSources::~LoopSources() {
  input_.close();
  responses_.close();
}

std::optional<LoopEvent> LoopSources::try_take(std::size_t source, anim::Instant deadline) {
  switch (source) {
    case 0:
      if (auto bytes = input_.try_receive()) return loop_event::Input{std::move(*bytes)};
      if (input_.closed()) return loop_event::InputClosed{};
      return std::nullopt;
    case 1:
      if (auto response = responses_.try_receive()) return std::move(*response);
      return std::nullopt;
    case 2:
      if (signals_.take(0)) return loop_event::Resized{};
      return std::nullopt;
    case 3:
    case 4:
    case 5:
      if (signals_.take(source - 2)) return loop_event::Terminated{};
      return std::nullopt;
    default:
      if (anim::Clock::now() >= deadline) return loop_event::WakeUp{};
      return std::nullopt;
  }
}

asio::awaitable<void> LoopSources::wait_any(anim::Instant deadline) {
  using namespace asio::experimental::awaitable_operators;
  timer_.expires_at(deadline);
  asio::error_code error;
  co_await (input_.wait() || responses_.wait() || signals_.wait() ||
            timer_.async_wait(asio::redirect_error(asio::use_awaitable, error)));
}

asio::awaitable<LoopEvent> LoopSources::next(anim::Instant deadline) {
  for (;;) {
    const std::size_t start = random_() % kSourceCount;
    for (std::size_t k = 0; k < kSourceCount; ++k) {
      if (auto event = try_take((start + k) % kSourceCount, deadline)) co_return std::move(*event);
    }
    co_await wait_any(deadline);
  }
}

asio::awaitable<LoopEvent> poll_loop_events(LoopSources& sources, anim::Instant deadline) {
  return sources.next(deadline);
}

}  // namespace tui
