#include <exception>
#include <utility>

#include "mcp/protocol/session.h"
#include "mcp/protocol/versions.h"
#include "mtproto/error.h"

namespace mcp::protocol {

// An operation failure that escapes the handler becomes the request's error answer. Anything else
// is a broken invariant: it ends this task only, with its stop message (tasks::spawn), and the
// request is no longer waited for.
asio::awaitable<void> Session::run_request(std::shared_ptr<Session> self,
                                           std::shared_ptr<InFlight> entry, Request request,
                                           Era era) {
  std::string line;
  bool succeeded = false;
  try {
    AnswerTurn turn([self, entry] { return wait_turn(self, entry); });
    nlohmann::json result = co_await self->handler_->handle_request(
        request.method, std::move(request.params), std::move(turn));
    if (era == Era::Stateless) {
      result = stateless_result(request.method, std::move(result), self->info_);
    }
    line = result_line(request.id, std::move(result));
    succeeded = true;
  } catch (const RpcError& error) {
    line = error_line(request.id, error);
  } catch (const std::exception& error) {
    if (!mtproto::is_operation_failure(error)) {
      self->forget(entry);
      throw;
    }
    line = error_line(request.id, RpcError(rpc_code::kInternalError, error.what()));
  }
  self->deliver(entry, std::move(line), succeeded && era == Era::Stateless);
}

}  // namespace mcp::protocol
