#include <exception>
#include <utility>

#include "mcp/protocol/session.h"
#include "mcp/protocol/versions.h"

namespace mcp::protocol {

// A task never lets an exception escape: whatever goes wrong becomes the request's error answer.
asio::awaitable<void> Session::run_request(std::shared_ptr<Session> self,
                                           std::shared_ptr<InFlight> entry, Request request,
                                           Era era) {
  std::string line;
  bool succeeded = false;
  try {
    nlohmann::json result =
        co_await self->handler_->handle_request(request.method, std::move(request.params));
    if (era == Era::stateless) {
      result = stateless_result(request.method, std::move(result), self->info_);
    }
    line = result_line(request.id, std::move(result));
    succeeded = true;
  } catch (const RpcError& error) {
    line = error_line(request.id, error);
  } catch (const std::exception& error) {
    line = error_line(request.id, RpcError(rpc_code::kInternalError, error.what()));
  }
  self->deliver(entry, std::move(line), succeeded && era == Era::stateless);
}

}  // namespace mcp::protocol
