#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace app {

// The system refused to create a worker thread.
class WorkerStartFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The worker threads every command's background tasks run on. Work can be handed to
// `executor()` at any time, but the threads themselves start only with `start()`:
// answering --help, --version or a command line that does not parse needs none, and
// creating threads is a good share of the cost of such a short run.
class WorkerThreads {
 public:
  explicit WorkerThreads(std::size_t count);
  // Stops the threads, waits for the jobs of the blocking pool (see the definition), and
  // destroys the work still queued or suspended, unless abandoned.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  asio::any_io_executor executor();
  // Starts the threads once; later calls do nothing. Throws WorkerStartFailure.
  void start();
  // Lets the threads finish what they are running and waits for them.
  void stop();
  // As stop(), and the work still queued or suspended (coroutines waiting on
  // sockets or timers) is never resumed nor destroyed: it ends with the process.
  // Destroying it would run the destructors of unfinished operations after the
  // objects they refer to are gone. Nothing may be handed to the workers afterwards.
  void abandon();

 private:
  std::size_t count_;
  // Kept until the process ends, never destroyed, once abandoned.
  std::unique_ptr<asio::io_context> context_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_;
  std::vector<std::thread> threads_;
};

}  // namespace app
