#include "service/tokens/tokens.h"

#include "text/base64url.h"

namespace service {

std::string encode_token_payload(std::string_view kind, const nlohmann::ordered_json& payload) {
  // Text is already valid UTF-8 in our records; replacing keeps the writer from ever failing.
  return encode_token_json(kind,
                           payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string encode_token_json(std::string_view kind, std::string_view json) {
  std::string token(kind);
  token += '.';
  token += text::base64url::encode(json);
  if (token.size() > kMaxTokenBytes) {
    throw mtproto::Error("Continuation or asset token would exceed " +
                         std::to_string(kMaxTokenBytes) + " bytes");
  }
  return token;
}

std::string decode_token_body(std::string_view token, std::string_view kind) {
  if (token.size() > kMaxTokenBytes) {
    throw mtproto::Error("Continuation or asset token is too large");
  }
  if (token.size() <= kind.size() || token.substr(0, kind.size()) != kind ||
      token[kind.size()] != '.') {
    throw mtproto::Error("Wrong continuation or asset token type");
  }
  try {
    return text::base64url::decode(token.substr(kind.size() + 1));
  } catch (const mtproto::Error& error) {
    throw error.with_context("Invalid continuation or asset token encoding");
  }
}

}  // namespace service
