#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "config/config.h"

namespace mcp {

// The body of the `mcp` command, on the main thread: serves the Telegram tools over standard
// input and output until the peer closes its input, the user presses Ctrl-C, or SIGTERM, SIGHUP
// or SIGQUIT arrives; the signals are watched only once the handshake has succeeded. Prints
// nothing itself. Throws mtproto::Error when the handshake fails, Ctrl-C cannot be watched, or
// the session's task fails; os::EndingSignal once the session has ended after SIGTERM, SIGHUP or
// SIGQUIT, which the entry turns into that signal when everything the session left is released.
asio::awaitable<void> run(config::Config config, asio::any_io_executor workers);

}  // namespace mcp
