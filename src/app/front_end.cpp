#include "app/front_end.h"

#include <exception>
#include <utility>

#include "app/output.h"
#include "mtproto/error.h"

namespace app {

asio::awaitable<int> run_one_shot(asio::awaitable<CommandResult> command, bool pretty) {
  CommandResult result;
  try {
    result = co_await std::move(command);
  } catch (const std::exception& error) {
    if (!mtproto::is_operation_failure(error)) throw;
    co_return report_error("operation_failed", error, pretty, false);
  }
  co_return print_result(result, pretty);
}

asio::awaitable<int> run_front_end(asio::awaitable<void> command, std::string_view error_code,
                                   bool pretty, bool to_stderr) {
  try {
    co_await std::move(command);
  } catch (const std::exception& error) {
    if (!mtproto::is_operation_failure(error)) throw;
    co_return report_error(error_code, error, pretty, to_stderr);
  }
  co_return 0;
}

}  // namespace app
