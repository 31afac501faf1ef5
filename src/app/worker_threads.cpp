#include "app/worker_threads.h"

#include <mutex>
#include <system_error>
#include <vector>

#include "os/blocking.h"

namespace app {

namespace {

// Abandoned contexts stay reachable from here for the life of the process: they are meant to
// outlive everything, and leak checkers do not report what is still reachable.
void keep_forever(std::unique_ptr<asio::io_context> context) {
  static std::mutex mutex;
  static auto* const kept = new std::vector<std::unique_ptr<asio::io_context>>;
  const std::lock_guard lock(mutex);
  kept->push_back(std::move(context));
}

}  // namespace

// The context is built with Asio's single-thread hint although `count` threads run it. Locking
// stays on; the hint only changes where the work goes that a worker hands on (a resumed
// coroutine, a strand's next handler, a finished socket read): it stays queued on that worker
// instead of waking the other one, whose waking up and going back to sleep cost more than the
// short work itself. A media download hands each chunk on several times, and the hint halves
// its context switches. Work handed over from outside (the main thread, the blocking pool)
// still wakes an idle worker, and whichever worker is idle waits on the sockets, so both
// threads still serve the connections and commands. Nothing that runs on the workers may
// block, with this hint or without it.
WorkerThreads::WorkerThreads(std::size_t count)
    : count_(count),
      context_(std::make_unique<asio::io_context>(1)),
      keep_running_(context_->get_executor()) {}

// A job of the blocking pool that a task of the workers waits for hands its outcome to this
// context when it ends, which may be after the threads have stopped (a download still writing
// when the process ends): the context is destroyed only once no such job is left.
WorkerThreads::~WorkerThreads() {
  stop();
  if (context_) os::wait_for_blocking_jobs();
}

asio::any_io_executor WorkerThreads::executor() { return context_->get_executor(); }

void WorkerThreads::start() {
  if (!threads_.empty()) return;
  try {
    threads_.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
      threads_.emplace_back([this] { context_->run(); });
    }
  } catch (const std::system_error& error) {
    stop();
    throw WorkerStartFailure(error.what());
  }
}

void WorkerThreads::stop() {
  if (!context_) return;
  context_->stop();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void WorkerThreads::abandon() {
  stop();
  if (context_) keep_forever(std::move(context_));
}

}  // namespace app
