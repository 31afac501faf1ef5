#pragma once

#include <asio/awaitable.hpp>

#include "app/output.h"
#include "app/runtime.h"
#include "cli/cli.h"
#include "config/config.h"

// One function per subcommand, each in its own file under commands/. The one-shot
// commands return their result record, as JSON or as the page itself; the front ends own their
// output and return only on success. All of them fail by throwing mtproto::Error.
namespace app {

// Coroutine parameters: the arguments and the runtime are lent by reference, as dispatch
// co_awaits each command at once and holds them meanwhile.

asio::awaitable<CommandResult> run_login(const config::Config& config, const cli::Login& args,
                                         const Runtime& runtime);
asio::awaitable<CommandResult> run_status(const config::Config& config, const Runtime& runtime);
asio::awaitable<CommandResult> run_chats(config::Config config, const cli::Chats& args,
                                         const Runtime& runtime);
asio::awaitable<CommandResult> run_read(config::Config config, const cli::Read& args,
                                        const Runtime& runtime);
asio::awaitable<CommandResult> run_media(config::Config config, const cli::Media& args,
                                         const Runtime& runtime);
asio::awaitable<void> run_tui(config::Config config, const Runtime& runtime);
asio::awaitable<void> run_mcp(config::Config config, const Runtime& runtime);

}  // namespace app
