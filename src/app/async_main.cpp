#include "app/async_main.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <utility>
#include <variant>

#include "app/commands.h"
#include "app/front_end.h"
#include "app/logging.h"
#include "app/output.h"
#include "cli/cli.h"
#include "config/config.h"
#include "models/error_json.h"
#include "mtproto/error.h"
#include "mtproto/utf8.h"

namespace app {

namespace {

// Help and version requests print their text; anything else the parser refused is
// the error object, always compact.
int answer_parse_error(const cli::ParseError& error) {
  if (error.is_display_request()) {
    return print_display_text(error.text,
                              error.kind == cli::ErrorKind::DisplayVersion ? "version" : "help");
  }
  print_json(models::error_json("invalid_arguments", error.text), false);
  return 2;
}

// `cli` and `runtime` by reference: async_main co_awaits this at once and holds them.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<int> dispatch(const cli::Cli& cli, config::Config config, const Runtime& runtime) {
  const cli::Commands& command = cli.subcommand;
  if (const auto* login = std::get_if<cli::Login>(&command)) {
    co_return co_await run_one_shot(run_login(config, *login, runtime), cli.pretty);
  }
  if (std::holds_alternative<cli::Status>(command)) {
    co_return co_await run_one_shot(run_status(config, runtime), cli.pretty);
  }
  if (const auto* chats = std::get_if<cli::Chats>(&command)) {
    co_return co_await run_one_shot(run_chats(std::move(config), *chats, runtime), cli.pretty);
  }
  if (const auto* read = std::get_if<cli::Read>(&command)) {
    co_return co_await run_one_shot(run_read(std::move(config), *read, runtime), cli.pretty);
  }
  if (const auto* media = std::get_if<cli::Media>(&command)) {
    co_return co_await run_one_shot(run_media(std::move(config), *media, runtime), cli.pretty);
  }
  if (std::holds_alternative<cli::Tui>(command)) {
    co_return co_await run_front_end(run_tui(std::move(config), runtime), "operation_failed",
                                     cli.pretty, false);
  }
  co_return co_await run_front_end(run_mcp(std::move(config), runtime), "server_error", cli.pretty,
                                   true);
}

}  // namespace

asio::awaitable<int> async_main(std::vector<std::string> args, Runtime runtime) {
  auto parsed = cli::Cli::try_parse(args);
  if (const auto* error = std::get_if<cli::ParseError>(&parsed)) {
    co_return answer_parse_error(*error);
  }
  const cli::Cli cli = std::get<cli::Cli>(std::move(parsed));
  runtime.worker_threads->start();
  const bool is_tui = std::holds_alternative<cli::Tui>(cli.subcommand);
  const bool is_mcp = std::holds_alternative<cli::Mcp>(cli.subcommand);

  // The terminal UI draws on the terminal that stderr usually shares.
  setup_logging(is_tui && ::isatty(STDERR_FILENO) ? LogOutput::None : LogOutput::Stderr);

  config::Config config;
  try {
    config = config::Config::from_env(cli.data_dir);
  } catch (const std::exception& error) {
    if (!mtproto::is_operation_failure(error)) throw;
    co_return report_error("configuration_error", error, cli.pretty, is_mcp);
  }
  spdlog::debug("data directory {}", mtproto::utf8::repair(config.data_dir.native()));

  co_return co_await dispatch(cli, std::move(config), runtime);
}

}  // namespace app
