#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace mcp::protocol {

// Parses one JSON text as nlohmann::json::parse does, except for numbers beyond a double's range
// (1e400, an integer of 400 digits): the parser refuses those, and with them a valid request
// and its id. Here such a number reads as the infinity of its sign, as strtod reads it, so the
// request is answered and the value is refused where it is checked, as any number too large
// for its field is. Throws nlohmann::json::exception for text that is no JSON.
nlohmann::json parse_json(std::string_view text);

}  // namespace mcp::protocol
