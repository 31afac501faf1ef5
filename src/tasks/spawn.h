#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <exception>
#include <string_view>
#include <utility>

// Tasks the program spawns and never awaits: the connection's runner and update drain, the MCP
// server's requests, the terminal UI's background jobs. An operation failure ends such a task
// the way a return does; whoever cares reports it inside the body. Anything else that ends it
// (a broken invariant, an exception of a bug) ends that task only, but never silently: its stop
// message goes to stderr first, as the main thread's does.
namespace tasks {

// The standard stop message: "vintorak: MESSAGE" and a newline, written whole to stderr.
void print_stop(std::string_view message);

// The completion of a spawned task, given what ended it (null after a return): prints
// "vintorak: a task stopped: WHAT" unless it ended well or with an operation failure.
void report_end(const std::exception_ptr& thrown);

// Starts `body` on `executor`, detached, ending with report_end. Use it for every task the
// program does not await; a task that must be cancellable binds its own cancellation slot to a
// completion handler that calls report_end.
template <class Executor>
void spawn(const Executor& executor, asio::awaitable<void> body) {
  asio::co_spawn(executor, std::move(body),
                 [](const std::exception_ptr& thrown) { report_end(thrown); });
}

}  // namespace tasks
