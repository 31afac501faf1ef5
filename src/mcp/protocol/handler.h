#pragma once

#include <asio/awaitable.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace mcp::protocol {

// Who the server is, as both protocol eras announce it.
struct ServerInfo {
  std::string name;
  std::string version;
  std::string instructions;
  nlohmann::json capabilities = nlohmann::json::object();
};

// Handed to each request, for work whose answer may be large: wait() returns once every request
// received before this one has been answered (or dropped) and the answers waiting to be written
// are within the session's bound. Requests that wait so run one at a time, in the order they
// came, and none starts while the peer leaves answers unread, so answers cannot pile up in
// memory. A cancelled request stops waiting.
class AnswerTurn {
 public:
  using Wait = std::function<asio::awaitable<void>()>;

  explicit AnswerTurn(Wait wait) : wait_(std::move(wait)) {}

  asio::awaitable<void> wait() const { return wait_(); }

 private:
  Wait wait_;
};

// What a server offers beyond the protocol's own machinery. The session answers the lifecycle
// requests (`initialize`, `ping`, `server/discover`) and notifications itself, and hands every
// other request to `handle_request`, each on a task of its own, so calls may overlap.
class Handler {
 public:
  virtual ~Handler() = default;

  // The same value on every call.
  virtual ServerInfo get_info() const = 0;

  // The result object of one request. `params` is the request's params object, or null when it
  // had none; work whose answer may be large waits for `turn` first. Throws RpcError, with
  // rpc_code::kMethodNotFound for a method it does not offer.
  virtual asio::awaitable<nlohmann::json> handle_request(std::string method, nlohmann::json params,
                                                         AnswerTurn turn) = 0;
};

}  // namespace mcp::protocol
