// Abandoning the workers: the threads stop at once, and a task suspended in a long wait
// is neither resumed nor destroyed, so nothing of it runs after the objects it refers to
// are gone. Stopped workers destroy what is left, once no job of the blocking pool can still
// hand its outcome to them.

#include "app/worker_threads.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <chrono>
#include <thread>

#include "os/blocking.h"

namespace app {
namespace {

using namespace std::chrono_literals;

struct Traces {
  std::atomic<bool> suspended{false};
  std::atomic<bool> resumed{false};
  std::atomic<bool> destroyed{false};
};

struct MarksDestruction {
  Traces* traces;
  ~MarksDestruction() { traces->destroyed = true; }
};

asio::awaitable<void> wait_an_hour(Traces* traces) {
  const MarksDestruction mark{traces};
  asio::steady_timer timer(co_await asio::this_coro::executor, 1h);
  traces->suspended = true;
  co_await timer.async_wait(asio::use_awaitable);
  traces->resumed = true;
}

TEST(WorkerThreads, AbandonedTasksAreNeitherResumedNorDestroyed) {
  Traces traces;
  {
    WorkerThreads workers(2);
    workers.start();
    asio::co_spawn(workers.executor(), wait_an_hour(&traces), asio::detached);
    while (!traces.suspended) std::this_thread::sleep_for(1ms);
    workers.abandon();
  }
  EXPECT_FALSE(traces.resumed);
  EXPECT_FALSE(traces.destroyed);
}

TEST(WorkerThreads, StoppedTasksAreDestroyedWithTheWorkers) {
  Traces traces;
  {
    WorkerThreads workers(2);
    workers.start();
    asio::co_spawn(workers.executor(), wait_an_hour(&traces), asio::detached);
    while (!traces.suspended) std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(traces.resumed);
  EXPECT_TRUE(traces.destroyed);
}

// Work for the blocking pool is a named type with linkage: the pool's templates, defined in a
// header, store it, and these tests are compiled in batches with other files.
struct WaitForRelease {
  Traces* traces;
  const std::atomic<bool>* released;
  void operator()() const {
    traces->suspended = true;
    while (!*released) std::this_thread::sleep_for(1ms);
    // Ends well after the release, so that workers that do not wait are surely gone by then.
    std::this_thread::sleep_for(50ms);
  }
};

asio::awaitable<void> wait_for_the_blocking_pool(Traces* traces,
                                                 const std::atomic<bool>* released) {
  const MarksDestruction mark{traces};
  co_await os::run_blocking(WaitForRelease{traces, released});
  traces->resumed = true;
}

// A job of the blocking pool that ends after the workers have stopped (a download's write at
// the end of the process) hands its outcome to their context: the workers are destroyed only
// after that, and the task that waited for the job is destroyed with them, never resumed.
TEST(WorkerThreads, StoppedWorkersOutliveTheBlockingJobsTheirTasksWaitFor) {
  Traces traces;
  std::atomic<bool> released{false};
  {
    WorkerThreads workers(2);
    workers.start();
    asio::co_spawn(workers.executor(), wait_for_the_blocking_pool(&traces, &released),
                   asio::detached);
    while (!traces.suspended) std::this_thread::sleep_for(1ms);
    workers.stop();
    released = true;
  }
  EXPECT_FALSE(traces.resumed);
  EXPECT_TRUE(traces.destroyed);
}

// Work a worker hands on stays with that worker, but work handed over from outside still
// reaches the other one while the first is busy: here the first waits for what only the
// second can do.
TEST(WorkerThreads, OutsideWorkReachesTheOtherWorkerWhileOneIsBusy) {
  WorkerThreads workers(2);
  workers.start();
  std::atomic<bool> busy{false};
  std::atomic<bool> released{false};
  std::atomic<bool> finished{false};
  asio::post(workers.executor(), [&] {
    busy = true;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!released && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    finished = true;
  });
  while (!busy) std::this_thread::sleep_for(1ms);
  asio::post(workers.executor(), [&] { released = true; });
  while (!finished) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(released);
  workers.stop();
}

}  // namespace
}  // namespace app
