#pragma once

// The `tui` command: takes over the terminal, reads the keyboard on a thread
// of its own, and runs one loop until the user quits, the input ends or a
// terminating signal arrives. Each pass updates the App for the time, starts
// the background work it asked for, draws a frame, and sleeps until exactly
// one thing happens.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <functional>
#include <memory>

#include "config/config.h"
#include "tui/run/backend.h"

namespace tui {

using BackendFactory = std::function<std::shared_ptr<Backend>()>;

// Runs on the calling coroutine's executor (the main thread); the background
// tasks run on `workers`. Returns once the loop has ended and the terminal is
// restored, without waiting for tasks still running. Throws mtproto::Error
// (or a system error) when the set-up or a frame fails; the terminal is
// restored first.
asio::awaitable<void> run(config::Config config, asio::any_io_executor workers);

// The same over any backend, made once the terminal has been taken over.
asio::awaitable<void> run(BackendFactory make_backend, asio::any_io_executor workers);

}  // namespace tui
