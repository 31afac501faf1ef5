#pragma once

#include <asio/any_io_executor.hpp>

#include "app/worker_threads.h"

namespace app {

// The two executors of the process: the main thread, which runs async_main and the
// command itself, and the pool of two workers for everything a command spawns, with
// the threads behind that pool (started once a command is about to run).
struct Runtime {
  asio::any_io_executor main;
  asio::any_io_executor workers;
  WorkerThreads* worker_threads;
};

}  // namespace app
