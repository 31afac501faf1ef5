#pragma once

// The wait of the run loop: the first of seven sources — input bytes (or the
// end of input), a background response, the four watched signals, and the
// wake-up time — polled in a cyclic order that starts at a random source, so
// that no source can starve the others.

#include <array>
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <variant>
#include <vector>

#include "tui/anim/anim.h"
#include "tui/run/channels.h"

namespace tui {

namespace loop_event {

struct Input {
  std::vector<std::uint8_t> bytes;
};
// The input thread has ended.
struct InputClosed {};
struct Resized {};
// SIGTERM, SIGHUP or SIGINT.
struct Terminated {};
struct WakeUp {};

}  // namespace loop_event

using LoopEvent = std::variant<loop_event::Input, loop_event::InputClosed, app::Response,
                               loop_event::Resized, loop_event::Terminated, loop_event::WakeUp>;

// SIGWINCH, SIGTERM, SIGHUP and SIGINT, received through an Asio signal set
// (never a handler of our own) and counted until the loop takes them.
class SignalStreams {
 public:
  static constexpr std::array<int, 4> kSignals = {SIGWINCH, SIGTERM, SIGHUP, SIGINT};

  // Registers the signals; throws std::system_error when one cannot be.
  explicit SignalStreams(const asio::any_io_executor& executor);
  // Gives the signals back to the system at once, so their default actions
  // apply again, and ends the listener, even with an arrival on its way to it.
  // Closing throws only when a mutex fails; the process ends then.
  ~SignalStreams();  // NOLINT(bugprone-exception-escape)
  SignalStreams(const SignalStreams&) = delete;
  SignalStreams& operator=(const SignalStreams&) = delete;

  // Takes one arrival of kSignals[index], if one is waiting.
  bool take(std::size_t index);
  // Waits until a signal has arrived since the last take(); consumes nothing.
  asio::awaitable<void> wait();

 private:
  struct State;
  static asio::awaitable<void> listen(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

// Everything the loop waits on besides its own App. The channels wake the loop
// on the loop's own thread: the wait races them against each other and a
// timer, and Asio cancels the losers from the thread of the winner, which must
// be the thread they run on.
class LoopSources {
 public:
  // Creates both channels on `loop_executor` (the loop's one thread) and
  // registers the signals; throws std::system_error when one cannot be.
  explicit LoopSources(const asio::any_io_executor& loop_executor);
  // Closes both channels: the input thread and the tasks still running then
  // send nothing more. Closing throws only when a mutex fails; the process
  // ends then.
  ~LoopSources();  // NOLINT(bugprone-exception-escape)
  LoopSources(const LoopSources&) = delete;
  LoopSources& operator=(const LoopSources&) = delete;

  // The sending side for the input thread.
  const InputChannel& input() const { return input_; }
  // The sending side for the background tasks.
  const ResponseChannel& responses() const { return responses_; }

  // The next event; the wake-up time counts as one once `deadline` has come.
  asio::awaitable<LoopEvent> next(anim::Instant deadline);

 private:
  static constexpr std::size_t kSourceCount = 7;

  std::optional<LoopEvent> try_take(std::size_t source, anim::Instant deadline);
  asio::awaitable<void> wait_any(anim::Instant deadline);

  InputChannel input_;
  ResponseChannel responses_;
  SignalStreams signals_;
  asio::steady_timer timer_;
  std::minstd_rand random_;
};

// The wait of one pass of the loop. `sources` is lent: the loop co_awaits the
// result at once.
asio::awaitable<LoopEvent> poll_loop_events(LoopSources& sources, anim::Instant deadline);

}  // namespace tui
