#pragma once

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <string>

namespace mcp::protocol {

// Who the server is, as both protocol eras announce it.
struct ServerInfo {
  std::string name;
  std::string version;
  std::string instructions;
  nlohmann::json capabilities = nlohmann::json::object();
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
  // had none. Throws RpcError, with rpc_code::kMethodNotFound for a method it does not offer.
  virtual asio::awaitable<nlohmann::json> handle_request(std::string method,
                                                         nlohmann::json params) = 0;
};

}  // namespace mcp::protocol
