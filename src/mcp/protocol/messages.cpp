#include "mcp/protocol/messages.h"

#include <utility>

#include "mcp/protocol/json_text.h"

namespace mcp::protocol {

namespace {

using nlohmann::json;

Malformed invalid_request(std::optional<json> id, std::string_view why) {
  return Malformed{std::move(id), rpc_code::kInvalidRequest,
                   "Invalid Request: " + std::string(why)};
}

// A request id is a string or an integer; anything else (null included) cannot be echoed.
std::optional<json> readable_id(const json& message) {
  const auto id = message.find("id");
  if (id == message.end() || !(id->is_string() || id->is_number_integer())) return std::nullopt;
  return *id;
}

}  // namespace

Message parse_message(std::string_view line) {
  json message;
  try {
    message = parse_json(line);
  } catch (const json::exception&) {
    return Malformed{std::nullopt, rpc_code::kParseError, "Parse error"};
  }
  if (!message.is_object()) return invalid_request(std::nullopt, "a message is a JSON object");

  std::optional<json> id = readable_id(message);
  const bool has_id = message.contains("id");
  const auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0") {
    return invalid_request(std::move(id), "jsonrpc must be \"2.0\"");
  }
  const auto method = message.find("method");
  if (method == message.end()) {
    if (has_id && (message.contains("result") || message.contains("error"))) return Ignored{};
    return invalid_request(std::move(id), "method is missing");
  }
  if (!method->is_string()) return invalid_request(std::move(id), "method must be a string");
  if (has_id && !id) return invalid_request(std::nullopt, "id must be a string or an integer");

  json params;
  if (const auto found = message.find("params"); found != message.end()) {
    if (!found->is_object()) {
      if (!has_id) return Ignored{};
      return Malformed{std::move(id), rpc_code::kInvalidParams,
                       "Invalid params: params must be an object"};
    }
    params = std::move(*found);
  }
  if (!has_id) return Notification{method->get<std::string>(), std::move(params)};
  return Request{std::move(*id), method->get<std::string>(), std::move(params)};
}

std::string compact_json(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string result_line(const json& id, json result) {
  return compact_json(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

std::string error_line(const std::optional<json>& id, const RpcError& error) {
  json body{{"code", error.code()}, {"message", error.what()}};
  if (error.data()) body["data"] = *error.data();
  json response{{"jsonrpc", "2.0"}, {"error", std::move(body)}};
  if (id) response["id"] = *id;
  return compact_json(response);
}

}  // namespace mcp::protocol
