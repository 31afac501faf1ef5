#pragma once

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/output.h"

// How the command line reports a command's outcome. Only an operation's failure (the error
// chain or a system error) becomes the error object; anything else is a broken invariant and
// goes on to the stop (status 101).
namespace app {

// A one-shot command: its result on stdout, or the error object with code "operation_failed".
// Returns the exit status.
asio::awaitable<int> run_one_shot(asio::awaitable<CommandResult> command, bool pretty);

// A front end that owns its output (tui, mcp): nothing on success, the error object with
// `error_code` on failure (compact on stderr when `to_stderr`). Returns the exit status.
asio::awaitable<int> run_front_end(asio::awaitable<void> command, std::string_view error_code,
                                   bool pretty, bool to_stderr);

}  // namespace app
