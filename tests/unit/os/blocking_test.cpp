#include "os/blocking.h"

#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <string>
#include <thread>

#include "mtproto/error.h"
#include "support/program/telegram.h"

// Work for the pool is a named type with linkage: the pool's coroutine template, defined in a
// header, stores it, and these tests are compiled in batches with other files.
namespace os::blocking_test {

struct Seen {
  std::thread::id work;
  std::thread::id before;
  std::thread::id after;
  std::string result;
};

struct NoteThread {
  Seen* seen;
  std::string operator()() const {
    seen->work = std::this_thread::get_id();
    return "done";
  }
};

struct FailWork {
  int operator()() const { throw mtproto::Error("disk full"); }
};

asio::awaitable<Seen> hop() {
  Seen seen;
  seen.before = std::this_thread::get_id();
  seen.result = co_await run_blocking(NoteThread{&seen});
  seen.after = std::this_thread::get_id();
  co_return seen;
}

asio::awaitable<std::string> failing() {
  try {
    co_await run_blocking(FailWork{});
  } catch (const mtproto::Error& error) {
    co_return error.joined();
  }
  co_return "no error";
}

// The work runs on a thread of the blocking pool; the caller carries on on its own executor
// with the result or the error.
TEST(Blocking, WorkRunsOffTheCallersThreadsAndHandsBackItsOutcome) {
  asio::thread_pool callers(1);
  const Seen seen = test_support::run_on(callers, hop());
  EXPECT_EQ(seen.result, "done");
  EXPECT_NE(seen.work, seen.before);
  EXPECT_EQ(seen.after, seen.before);
  EXPECT_EQ(test_support::run_on(callers, failing()), "disk full");
}

}  // namespace os::blocking_test
