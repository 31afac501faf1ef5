#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace mcp::protocol {

// The JSON-RPC error codes this server answers with.
namespace rpc_code {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
// The request declared a protocol revision this server does not serve.
inline constexpr int kUnsupportedProtocolVersion = -32022;
}  // namespace rpc_code

// A JSON-RPC error answer to one request: thrown by whatever handles the request, written by the
// session as the request's error response.
class RpcError : public std::runtime_error {
 public:
  RpcError(int code, const std::string& message, std::optional<nlohmann::json> data = std::nullopt)
      : std::runtime_error(message), code_(code), data_(std::move(data)) {}

  int code() const { return code_; }
  const std::optional<nlohmann::json>& data() const { return data_; }

 private:
  int code_;
  std::optional<nlohmann::json> data_;
};

}  // namespace mcp::protocol
