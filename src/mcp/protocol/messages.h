#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "mcp/protocol/rpc_error.h"

// JSON-RPC 2.0 messages as they cross the stdio stream: one line of JSON each.
namespace mcp::protocol {

// A message with a method and an id: an answer is owed.
struct Request {
  nlohmann::json id;  // a string or an integer
  std::string method;
  nlohmann::json params;  // an object, or null when the message had none
};

// A message with a method and no id: never answered.
struct Notification {
  std::string method;
  nlohmann::json params;
};

// A line that cannot be acted on, answered with this error; `id` is empty when none could be read.
struct Malformed {
  std::optional<nlohmann::json> id;
  int code = rpc_code::kInvalidRequest;
  std::string message;
};

// A line that needs no answer: a response (this server sends no requests to match it to), or a
// notification whose params are not an object.
struct Ignored {};

using Message = std::variant<Request, Notification, Malformed, Ignored>;

// Classifies one received line.
Message parse_message(std::string_view line);

// The compact JSON text of `value`: no white space, keys in byte order, invalid UTF-8 in strings
// written as U+FFFD. The same text the command line prints.
std::string compact_json(const nlohmann::json& value);

// One outgoing line each, without the newline.
std::string result_line(const nlohmann::json& id, nlohmann::json result);
std::string error_line(const std::optional<nlohmann::json>& id, const RpcError& error);

}  // namespace mcp::protocol
