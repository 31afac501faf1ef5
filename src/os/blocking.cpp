#include "os/blocking.h"

#include <asio/thread_pool.hpp>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace os {

namespace {

// Downloads run one at a time per service; the second thread keeps a slow sync of one
// service's file from holding up another's.
constexpr std::size_t kBlockingThreads = 2;

struct JobCount {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t running = 0;
};

// Never destroyed: jobs may still end while the process's static objects are destroyed, when
// the pool joins its threads.
JobCount& job_count() {
  static auto* const count = new JobCount;
  return *count;
}

}  // namespace

namespace detail {

asio::any_io_executor blocking_executor() {
  static asio::thread_pool pool(kBlockingThreads);
  return pool.get_executor();
}

void job_started() {
  JobCount& count = job_count();
  const std::lock_guard lock(count.mutex);
  ++count.running;
}

void job_ended() {
  JobCount& count = job_count();
  const std::lock_guard lock(count.mutex);
  if (--count.running == 0) count.ended.notify_all();
}

}  // namespace detail

void wait_for_blocking_jobs() {
  JobCount& count = job_count();
  std::unique_lock lock(count.mutex);
  count.ended.wait(lock, [&] { return count.running == 0; });
}

}  // namespace os
