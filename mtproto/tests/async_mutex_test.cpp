// The async mutex on a two-thread pool: one holder at a time across co_await,
// first come first served, and cancelled waiters that leave no trace.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "async_test_support.h"
#include "mtproto/async/mutex.h"
#include "mtproto/async/timeout.h"
#include "mtproto/error.h"

namespace mtproto::async {
namespace {

using namespace testing;

struct Occupancy {
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::atomic<int> finished{0};
};

asio::awaitable<void> hold_twice(Mutex* mutex, Occupancy* occupancy) {
  for (int round = 0; round < 2; ++round) {
    auto guard = co_await mutex->lock();
    const int now_inside = ++occupancy->inside;
    int most = occupancy->most_inside.load();
    while (now_inside > most && !occupancy->most_inside.compare_exchange_weak(most, now_inside)) {
    }
    // The guard stays held across suspension, possibly resuming on the other thread.
    co_await sleep_for(2ms);
    --occupancy->inside;
  }
  ++occupancy->finished;
}

TEST(AsyncMutexTest, ConcurrentLockersAreSerialised) {
  asio::thread_pool pool(2);
  Mutex mutex(pool.get_executor());
  Occupancy occupancy;
  std::vector<std::future<void>> lockers;
  for (int i = 0; i < 8; ++i) lockers.push_back(start(pool, hold_twice(&mutex, &occupancy)));
  for (auto& locker : lockers) finish(locker);
  EXPECT_EQ(occupancy.finished, 8);
  EXPECT_EQ(occupancy.most_inside, 1);
}

struct Journal {
  std::mutex mutex;
  std::vector<std::string> entries;
  void add(std::string entry) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(entry));
  }
};

asio::awaitable<void> lock_and_note(Mutex* mutex, Journal* journal, std::string name) {
  auto guard = co_await mutex->lock();
  journal->add(std::move(name));
}

asio::awaitable<Mutex::Guard> take(Mutex* mutex) { co_return co_await mutex->lock(); }

TEST(AsyncMutexTest, WaitersGetTheLockInArrivalOrder) {
  asio::thread_pool pool(2);
  Mutex mutex(pool.get_executor());
  Journal journal;
  auto held = run(pool, take(&mutex));
  std::vector<std::future<void>> waiters;
  for (const char* name : {"b", "c", "d"}) {
    waiters.push_back(start(pool, lock_and_note(&mutex, &journal, name)));
    // Give each waiter time to queue before the next one arrives.
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(journal.entries.empty());
  held = Mutex::Guard();  // released here, on the test's own thread
  for (auto& waiter : waiters) finish(waiter);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"b", "c", "d"}));
}

asio::awaitable<std::string> lock_with_timeout(Mutex* mutex) {
  try {
    auto guard = co_await with_timeout(mutex->lock(), 20ms, "Lock timed out");
    co_return "locked";
  } catch (const Error& error) {
    co_return error.joined();
  }
}

TEST(AsyncMutexTest, CancelledWaiterLeavesTheQueueIntact) {
  asio::thread_pool pool(2);
  Mutex mutex(pool.get_executor());
  Journal journal;
  auto held = run(pool, take(&mutex));
  auto behind = start(pool, lock_and_note(&mutex, &journal, "behind"));
  EXPECT_EQ(run(pool, lock_with_timeout(&mutex)), "Lock timed out");
  auto last = start(pool, lock_and_note(&mutex, &journal, "last"));
  std::this_thread::sleep_for(20ms);

  held = Mutex::Guard();
  finish(behind);
  finish(last);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"behind", "last"}));
  // Free again: the timed-out waiter did not keep the lock.
  EXPECT_EQ(run(pool, lock_with_timeout(&mutex)), "locked");
}

TEST(AsyncMutexTest, MovedGuardUnlocksOnce) {
  asio::thread_pool pool(2);
  Mutex mutex(pool.get_executor());
  auto guard = run(pool, take(&mutex));
  EXPECT_TRUE(guard.owns_lock());
  Mutex::Guard moved = std::move(guard);
  EXPECT_FALSE(guard.owns_lock());  // NOLINT(bugprone-use-after-move): what a move leaves behind
  EXPECT_EQ(run(pool, lock_with_timeout(&mutex)), "Lock timed out");
  moved = Mutex::Guard();
  EXPECT_EQ(run(pool, lock_with_timeout(&mutex)), "locked");
}

}  // namespace
}  // namespace mtproto::async
