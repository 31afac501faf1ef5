#pragma once

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "app/runtime.h"
#include "cli/cli.h"
#include "config/config.h"

// One function per subcommand, each in its own file under commands/. The one-shot
// commands return their result record as JSON; the front ends own their output and
// return only on success. All of them fail by throwing mtproto::Error.
namespace app {

// Coroutine parameters: the arguments and the runtime are lent by reference, as dispatch
// co_awaits each command at once and holds them meanwhile.

asio::awaitable<nlohmann::json> run_login(const config::Config& config, const cli::Login& args,
                                          const Runtime& runtime);
asio::awaitable<nlohmann::json> run_status(const config::Config& config, const Runtime& runtime);
asio::awaitable<nlohmann::json> run_chats(config::Config config, const cli::Chats& args,
                                          const Runtime& runtime);
asio::awaitable<nlohmann::json> run_read(config::Config config, const cli::Read& args,
                                         const Runtime& runtime);
asio::awaitable<nlohmann::json> run_media(config::Config config, const cli::Media& args,
                                          const Runtime& runtime);
asio::awaitable<void> run_tui(config::Config config, const Runtime& runtime);
asio::awaitable<void> run_mcp(config::Config config, const Runtime& runtime);

}  // namespace app
