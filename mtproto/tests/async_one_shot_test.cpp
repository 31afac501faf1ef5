// The one-shot reply on a two-thread pool: a value set before or while the
// waiter waits reaches it once, and a wait that times out or is cancelled
// leaves a later value for the next wait instead of losing it.
#include <gtest/gtest.h>

#include <asio/any_io_executor.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/execution.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "async_test_support.h"
#include "mtproto/async/one_shot.h"
#include "mtproto/async/timeout.h"
#include "mtproto/error.h"

namespace mtproto::async {
namespace {

using namespace testing;

asio::awaitable<std::string> wait_for_reply(OneShot<std::string> reply) {
  co_return co_await reply.wait();
}

// The reply is set from the other pool thread at every moment of the wait:
// before it looks, between its look and its suspension, and after.
TEST(AsyncOneShotTest, ReplySetFromAnotherThreadArrivesOnce) {
  asio::thread_pool pool(2);
  for (int round = 0; round < 2000; ++round) {
    OneShot<std::string> reply;
    auto waited = start(pool, wait_for_reply(reply));
    std::promise<bool> first;
    std::promise<bool> second;
    asio::post(pool, [&] {
      first.set_value(reply.set("answer " + std::to_string(round)));
      second.set_value(reply.set("late"));
    });
    ASSERT_EQ(finish(waited), "answer " + std::to_string(round));
    EXPECT_TRUE(first.get_future().get());
    EXPECT_FALSE(second.get_future().get());
  }
}

asio::awaitable<std::string> wait_with_timeout(OneShot<std::string> reply) {
  try {
    co_return co_await with_timeout(reply.wait(), 20ms, "Telegram request timed out");
  } catch (const Error& error) {
    co_return "error: " + error.joined();
  }
}

TEST(AsyncOneShotTest, TimedOutWaitKeepsALaterReply) {
  asio::thread_pool pool(2);
  OneShot<std::string> reply;
  EXPECT_EQ(run(pool, wait_with_timeout(reply)), "error: Telegram request timed out");
  EXPECT_TRUE(reply.set("answer"));
  EXPECT_EQ(run(pool, wait_for_reply(reply)), "answer");
}

TEST(AsyncOneShotTest, CancelledWaitThrowsAbortedAndKeepsALaterReply) {
  asio::thread_pool pool(2);
  auto strand = asio::make_strand(pool);
  OneShot<std::string> reply;
  asio::cancellation_signal cancel;
  std::promise<std::string> outcome;
  asio::co_spawn(strand, wait_for_reply(reply),
                 asio::bind_cancellation_slot(
                     cancel.slot(), [&](const std::exception_ptr& error, const std::string& value) {
                       if (!error) {
                         outcome.set_value("value: " + value);
                         return;
                       }
                       try {
                         std::rethrow_exception(error);
                       } catch (const asio::system_error& thrown) {
                         outcome.set_value(thrown.code() == asio::error::operation_aborted
                                               ? "aborted"
                                               : "other error");
                       }
                     }));
  // The waiter is suspended once a sleep on its strand has run after it.
  run(pool, asio::co_spawn(strand, sleep_for(10ms), asio::use_awaitable));
  asio::post(strand, [&] { cancel.emit(asio::cancellation_type::terminal); });
  auto future = outcome.get_future();
  ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(future.get(), "aborted");

  // A cancellation after the wait has ended finds nothing to abort: the value set next waits
  // for the next wait. The emit is seen to have run: the signal is this test's, and ends with
  // it.
  std::promise<void> emitted;
  asio::post(strand, [&] {
    cancel.emit(asio::cancellation_type::terminal);
    emitted.set_value();
  });
  emitted.get_future().wait();
  EXPECT_TRUE(reply.set("answer"));
  EXPECT_EQ(run(pool, wait_for_reply(reply)), "answer");
}

// What a waiter's executor saw of the thread that set the value.
struct Watch {
  std::thread::id setter;
  // Set on the setter's thread just before it sets the value.
  std::atomic<bool> setting{false};
  // Set once the completion handed over by the setter has run: from then on the waiter may
  // finish and its context end at any moment.
  std::atomic<bool> handed_over{false};
  // Work asked for off the setter's thread: the suspended waiter's.
  std::atomic<int> waiter_work{0};
  // Work counted on the executor, or work handed to it, from the setter after the hand-over.
  std::atomic<int> late_uses{0};
};

// An executor of a thread pool that watches the setter. Its execute() from the setter's thread
// returns only after the function it was given has run: the worst order there is, where the
// waiter resumes before the setter's post has returned.
class WatchedExecutor {
 public:
  WatchedExecutor(asio::thread_pool::executor_type inner, Watch* watch,
                  bool tracked = false) noexcept
      : inner_(inner), watch_(watch), tracked_(tracked) {}
  WatchedExecutor(const WatchedExecutor& other) noexcept
      : WatchedExecutor(other.inner_, other.watch_, other.tracked_) {}
  WatchedExecutor(WatchedExecutor&& other) noexcept
      : inner_(other.inner_),
        watch_(std::exchange(other.watch_, nullptr)),
        tracked_(std::exchange(other.tracked_, false)) {}
  WatchedExecutor& operator=(const WatchedExecutor&) = delete;
  WatchedExecutor& operator=(WatchedExecutor&&) = delete;
  ~WatchedExecutor() {
    if (tracked_ && on_setter_after_hand_over()) ++watch_->late_uses;
  }

  asio::execution_context& query(asio::execution::context_t) const noexcept {
    return asio::query(inner_, asio::execution::context);
  }
  WatchedExecutor require(asio::execution::blocking_t::never_t) const { return *this; }
  WatchedExecutor require(asio::execution::outstanding_work_t::tracked_t) const {
    if (std::this_thread::get_id() != watch_->setter) ++watch_->waiter_work;
    return WatchedExecutor(inner_, watch_, true);
  }
  WatchedExecutor require(asio::execution::outstanding_work_t::untracked_t) const {
    return WatchedExecutor(inner_, watch_, false);
  }

  template <typename Function>
  void execute(Function&& function) const {
    if (on_setter_after_hand_over()) ++watch_->late_uses;
    if (!watch_->setting || std::this_thread::get_id() != watch_->setter) {
      asio::execution::execute(inner_, std::forward<Function>(function));
      return;
    }
    std::promise<void> ran;
    asio::execution::execute(inner_, [function = std::forward<Function>(function), &ran]() mutable {
      function();
      ran.set_value();
    });
    ran.get_future().wait();
    watch_->handed_over = true;
  }

  bool operator==(const WatchedExecutor& other) const noexcept {
    return inner_ == other.inner_ && watch_ == other.watch_ && tracked_ == other.tracked_;
  }
  bool operator!=(const WatchedExecutor& other) const noexcept { return !(*this == other); }

 private:
  bool on_setter_after_hand_over() const {
    return watch_ != nullptr && watch_->handed_over && std::this_thread::get_id() == watch_->setter;
  }

  asio::thread_pool::executor_type inner_;
  Watch* watch_;
  bool tracked_;
};

// The waiter's context may end as soon as the waiter has its value, before set() has returned
// on the setting thread (a write of the blocking pool, say): from the hand-over on, the setter
// neither counts work on the waiter's executor nor hands it anything.
TEST(AsyncOneShotTest, SetterLetsGoOfTheWaitersExecutorAtTheHandOver) {
  asio::thread_pool waiter_pool(1);
  Watch watch;
  watch.setter = std::this_thread::get_id();
  OneShot<std::string> reply;
  const asio::any_io_executor executor(WatchedExecutor(waiter_pool.get_executor(), &watch));
  auto waited = asio::co_spawn(executor, wait_for_reply(reply), asio::use_future);
  // The waiter asks for its executor's work as it suspends, under the one-shot's lock.
  while (watch.waiter_work == 0) std::this_thread::sleep_for(1ms);
  watch.setting = true;
  EXPECT_TRUE(reply.set("answer"));
  EXPECT_TRUE(watch.handed_over);
  EXPECT_EQ(watch.late_uses, 0);
  EXPECT_EQ(finish(waited), "answer");
}

}  // namespace
}  // namespace mtproto::async
