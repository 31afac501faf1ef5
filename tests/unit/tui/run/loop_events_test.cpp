// The wait of the run loop: every source is seen, signals that arrive
// together are all delivered, buffered input comes before the end of input,
// and the wake-up time ends a wait with nothing else to do. Once the sources
// are gone, the signals are the system's again and nothing of them is left
// waiting in the loop's context.

#include "tui/run/loop_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <csignal>
#include <thread>

namespace tui::loop_events_test {

using namespace std::chrono_literals;
using ::testing::UnorderedElementsAre;

std::string describe(const LoopEvent& event) {
  if (const auto* input = std::get_if<loop_event::Input>(&event)) {
    return "input " + std::string(input->bytes.begin(), input->bytes.end());
  }
  if (std::holds_alternative<loop_event::InputClosed>(event)) return "input closed";
  if (std::holds_alternative<app::Response>(event)) return "response";
  if (std::holds_alternative<loop_event::Resized>(event)) return "resized";
  if (std::holds_alternative<loop_event::Terminated>(event)) return "terminated";
  return "wake";
}

class LoopEventsTest : public ::testing::Test {
 protected:
  LoopEventsTest()
      : sources_(std::make_unique<LoopSources>(context_.get_executor())),
        input_(sources_->input()),
        responses_(sources_->responses()) {}

  // The signal listener ends once the context runs again.
  // NOLINTNEXTLINE(bugprone-exception-escape): a failing poll ends the test run
  ~LoopEventsTest() override {
    sources_.reset();
    context_.restart();
    context_.poll();
  }

  // The next event, waiting at most until `deadline`.
  std::string next(anim::Instant deadline) {
    std::string seen;
    asio::co_spawn(context_, poll_loop_events(*sources_, deadline),
                   [&](const std::exception_ptr&, LoopEvent event) {
                     seen = describe(event);
                     context_.stop();
                   });
    context_.restart();
    context_.run();
    return seen;
  }

  std::string next() { return next(anim::Clock::now() + 10s); }

  asio::io_context context_;
  std::unique_ptr<LoopSources> sources_;
  // Sending sides, as the input thread and the tasks hold them.
  InputChannel input_;
  ResponseChannel responses_;
};

TEST_F(LoopEventsTest, SignalsArrivingTogetherAreAllDelivered) {
  std::raise(SIGWINCH);
  std::raise(SIGHUP);
  std::raise(SIGWINCH);
  std::vector<std::string> events{next(), next(), next()};
  EXPECT_THAT(events, UnorderedElementsAre("resized", "resized", "terminated"));
}

TEST_F(LoopEventsTest, BufferedInputComesBeforeTheEndOfInput) {
  input_.send({'a', 'b'});
  input_.send({'c'});
  input_.close();
  EXPECT_EQ(next(), "input ab");
  EXPECT_EQ(next(), "input c");
  EXPECT_EQ(next(), "input closed");
}

TEST_F(LoopEventsTest, ResponsesAndTheWakeUpTime) {
  const auto start = anim::Clock::now();
  EXPECT_EQ(next(start + 30ms), "wake");
  EXPECT_GE(anim::Clock::now() - start, 30ms);

  std::thread sender([this] {
    std::this_thread::sleep_for(20ms);
    ResponseChannel(responses_).send(app::response::Cancelled{4});
  });
  EXPECT_EQ(next(anim::Clock::now() + 10s), "response");
  sender.join();
}

TEST_F(LoopEventsTest, WaitsNeverHangWhileOtherThreadsSend) {
  // Responses arrive from two other threads while the loop keeps waiting with
  // deadlines so short that the timer often wins the race against them.
  std::atomic<bool> sending{true};
  std::vector<std::thread> senders;
  for (int t = 0; t < 2; ++t) {
    senders.emplace_back([&] {
      ResponseChannel channel = responses_;
      while (sending) {
        channel.send(app::response::Cancelled{1});
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
  }
  std::size_t responses = 0;
  for (int i = 0; i < 3000; ++i) {
    if (next(anim::Clock::now() + std::chrono::microseconds(i % 300)) == "response") ++responses;
  }
  sending = false;
  for (auto& sender : senders) sender.join();
  EXPECT_GT(responses, 0u);
}

TEST_F(LoopEventsTest, EverySourceIsServedWhenAllAreReady) {
  for (int i = 0; i < 40; ++i) {
    input_.send({'x'});
    responses_.send(app::response::Cancelled{1});
  }
  std::raise(SIGINT);
  std::vector<std::string> events;
  for (int i = 0; i < 40; ++i) events.push_back(next(anim::Clock::now()));
  // With a random start each time, forty polls see more than one kind of source.
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());
  EXPECT_GE(events.size(), 2u);
}

// The loop may end, and its sources go, at any step of a signal's way from the
// system to the listener, as when the terminal hangs up: the end of input ends
// the loop while the hang-up signal is on its way. At every step the signals'
// default actions are back at once, and the context is left with no work, so
// that the program ends. The steps are the context's handlers, run one by one.
TEST(LoopSourcesEnd, LetGoOfTheSignalsWhicheverStepAnArrivalHasReached) {
  for (int steps = 0; steps < 6; ++steps) {
    SCOPED_TRACE(::testing::Message() << steps << " steps");
    asio::io_context context;
    auto sources = std::make_unique<LoopSources>(context.get_executor());
    context.poll();
    std::raise(SIGWINCH);
    for (int i = 0; i < steps; ++i) context.poll_one();
    sources.reset();
    for (const int number : SignalStreams::kSignals) {
      struct sigaction action {};
      ASSERT_EQ(::sigaction(number, nullptr, &action), 0);
      EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << number;
    }
    // Returns as soon as the context has nothing left to do.
    context.run_for(30s);
    EXPECT_TRUE(context.stopped());
  }
}

}  // namespace tui::loop_events_test
