#pragma once

#include <asio/awaitable.hpp>
#include <functional>

#include "app/runtime.h"

namespace app {

// The process entry behind main(): prepares the standard descriptors and signals,
// builds the runtime (the main thread plus two workers, whose threads start once a
// command line has parsed into a command), runs async_main to completion and returns
// its exit status; 101 when the runtime cannot be built or a broken invariant stops
// the main thread.
int run_process(int argc, char** argv);

// Builds the runtime and runs `body` on the main thread to its end; returns its status, or
// prints the standard stop message and returns 101 when the runtime cannot be built or an
// exception ends `body` (a broken invariant: front ends report operation failures themselves).
int run_main_thread(const std::function<asio::awaitable<int>(Runtime)>& body);

}  // namespace app
