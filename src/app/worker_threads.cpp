#include "app/worker_threads.h"

#include <system_error>

namespace app {

WorkerThreads::WorkerThreads(std::size_t count)
    : count_(count), context_(static_cast<int>(count)), keep_running_(context_.get_executor()) {}

WorkerThreads::~WorkerThreads() { stop(); }

asio::any_io_executor WorkerThreads::executor() { return context_.get_executor(); }

void WorkerThreads::start() {
  if (!threads_.empty()) return;
  try {
    threads_.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
      threads_.emplace_back([this] { context_.run(); });
    }
  } catch (const std::system_error& error) {
    stop();
    throw WorkerStartFailure(error.what());
  }
}

void WorkerThreads::stop() {
  context_.stop();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace app
