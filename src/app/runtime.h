#pragma once

#include <asio/any_io_executor.hpp>

namespace app {

// The two executors of the process: the main thread, which runs async_main and the
// command itself, and the pool of two workers for everything a command spawns.
struct Runtime {
  asio::any_io_executor main;
  asio::any_io_executor workers;
};

}  // namespace app
