// The request records of the MCP tools from one JSON text, as a tool call carries its
// arguments: the text is parsed as the MCP layer parses a line (whose refusals it catches),
// then decoded as each record.
#include <nlohmann/json.hpp>
#include <string_view>

#include "fuzz/targets.h"
#include "models/requests.h"
#include "mtproto/error.h"

namespace fuzz {
namespace {

template <class Request>
void decode_as(const nlohmann::json& arguments) {
  try {
    Request::deserialize(arguments);
  } catch (const mtproto::Error&) {
  }
}

}  // namespace

void request_json(Input data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  nlohmann::json arguments;
  try {
    arguments = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    return;  // a parse error, or a number past a double's range
  }
  decode_as<models::ListChatsRequest>(arguments);
  decode_as<models::ReadChatRequest>(arguments);
  decode_as<models::DownloadMediaRequest>(arguments);
}

}  // namespace fuzz
