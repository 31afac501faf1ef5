#include "mcp/tool_results.h"

#include <string>

#include "mcp/protocol/messages.h"
#include "models/error_json.h"

namespace mcp {

namespace {

using nlohmann::json;

json text_content(const json& value) {
  return json::array({{{"type", "text"}, {"text", protocol::compact_json(value)}}});
}

}  // namespace

json success_result(json structured) {
  json result{{"content", text_content(structured)}, {"isError", false}};
  result["structuredContent"] = std::move(structured);
  return result;
}

// mtproto::Error's text is its whole chain joined by ": ".
json error_result(std::string_view code, const std::exception& error) {
  return json{{"content", text_content(models::error_json(std::string(code), error.what()))},
              {"isError", true}};
}

}  // namespace mcp
