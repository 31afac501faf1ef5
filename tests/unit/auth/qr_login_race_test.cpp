#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "auth/qr_login.h"
#include "mtproto/error.h"

namespace auth {
namespace {

using namespace std::chrono_literals;

// The race runs on one thread, as the login command does on the main thread.
QrOutcome race(asio::awaitable<QrOutcome> phase, std::chrono::steady_clock::duration limit,
               asio::io_context& context) {
  auto future = asio::co_spawn(context, await_qr_login(std::move(phase), limit), asio::use_future);
  context.run_for(20s);
  EXPECT_EQ(future.wait_for(0s), std::future_status::ready) << "the race did not end";
  return future.get();
}

std::string failure_of(asio::awaitable<QrOutcome> phase, std::chrono::steady_clock::duration limit,
                       asio::io_context& context) {
  try {
    race(std::move(phase), limit, context);
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "no error";
}

asio::awaitable<QrOutcome> finishes_with(QrOutcome outcome) { co_return outcome; }

asio::awaitable<QrOutcome> fails_at_once() {
  throw mtproto::Error("Telegram QR login failed");
  co_return QrOutcome::Done;
}

// A phase that waits for a phone that never scans; notes that it was cancelled.
// Spawned by race(), which runs the context to its end while `cancelled` lives.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<QrOutcome> never_scanned(std::atomic<bool>& cancelled) {
  asio::steady_timer timer(co_await asio::this_coro::executor, 1h);
  try {
    co_await timer.async_wait(asio::use_awaitable);
  } catch (const asio::system_error&) {
    cancelled = true;
    throw;
  }
  co_return QrOutcome::Done;
}

// A phase that meets the signals in `sent` and then finishes.
asio::awaitable<QrOutcome> signalled_then_done(std::vector<int> sent) {
  for (const int signal_number : sent) ::kill(::getpid(), signal_number);
  asio::steady_timer settle(co_await asio::this_coro::executor, 100ms);
  co_await settle.async_wait(asio::use_awaitable);
  co_return QrOutcome::Done;
}

sighandler_t action_of(int signal_number) {
  struct sigaction current {};
  ::sigaction(signal_number, nullptr, &current);
  return current.sa_handler;
}

bool sigint_has_default_action() { return action_of(SIGINT) == SIG_DFL; }

TEST(AwaitQrLogin, TheOutcomeOfThePhaseIsReturned) {
  for (const QrOutcome outcome : {QrOutcome::Done, QrOutcome::PasswordNeeded}) {
    asio::io_context context;
    EXPECT_EQ(race(finishes_with(outcome), 10s, context), outcome);
  }
}

TEST(AwaitQrLogin, AFailingPhaseEndsTheRaceAtOnce) {
  asio::io_context context;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of(fails_at_once(), 1h, context), "Telegram QR login failed");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(AwaitQrLogin, TheLimitEndsAPhaseThatNeverFinishes) {
  asio::io_context context;
  std::atomic<bool> cancelled = false;
  EXPECT_EQ(failure_of(never_scanned(cancelled), 50ms, context),
            "QR login timed out; run `vintorak login` to try again");
  EXPECT_TRUE(cancelled);
}

TEST(AwaitQrLogin, CtrlCCancelsThePhaseAndLeavesSigintAsItWas) {
  ::signal(SIGINT, SIG_DFL);
  asio::io_context context;
  std::atomic<bool> cancelled = false;
  // Pressed once the race watches for it.
  asio::steady_timer press(context, 50ms);
  press.async_wait([](const asio::error_code&) { ::kill(::getpid(), SIGINT); });
  EXPECT_EQ(failure_of(never_scanned(cancelled), 1h, context), "QR login cancelled");
  EXPECT_TRUE(cancelled);
  // The password prompt that may follow relies on Ctrl-C ending the process again.
  EXPECT_TRUE(sigint_has_default_action());
}

// A login started to ignore a signal (SIGHUP under nohup, SIGINT as a script's background job)
// is neither cancelled nor ended by it, and leaves it ignored.
TEST(AwaitQrLogin, SignalsTheProcessIgnoresStayIgnored) {
  const std::vector<int> ignored = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (const int signal_number : ignored) ::signal(signal_number, SIG_IGN);
  asio::io_context context;
  EXPECT_EQ(race(signalled_then_done(ignored), 1h, context), QrOutcome::Done);
  for (const int signal_number : ignored) {
    EXPECT_EQ(action_of(signal_number), SIG_IGN) << signal_number;
    ::signal(signal_number, SIG_DFL);
  }
}

}  // namespace
}  // namespace auth
