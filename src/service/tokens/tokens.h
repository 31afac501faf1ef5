#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "models/strict_json_reader.h"
#include "mtproto/error.h"

// Continuation and asset tokens: the kind word, a full stop, and the payload's compact JSON in
// base64url without padding. A token carries everything the next call needs, so the service
// keeps no state between calls. A payload type provides `to_payload()` (an ordered JSON object
// in declaration order) and `static from_payload(models::StrictJsonReader&)`.
namespace service {

// Longer tokens are refused before anything else is looked at; this also bounds the memory a
// token can make decoding use.
inline constexpr std::size_t kMaxTokenBytes = 131072;

// The token text of a payload written in declaration order. Throws mtproto::Error when the
// token would be longer than a reader accepts, so no token is handed out that cannot be read
// back.
std::string encode_token_payload(std::string_view kind, const nlohmann::ordered_json& payload);
// The same for a payload whose compact JSON text is already written.
std::string encode_token_json(std::string_view kind, std::string_view json);

// The decoded body of `token` after the size, kind and base64url checks; the payload bytes.
std::string decode_token_body(std::string_view token, std::string_view kind);

template <class Payload>
std::string encode_token(std::string_view kind, const Payload& payload) {
  return encode_token_payload(kind, payload.to_payload());
}

template <class Payload>
Payload decode_token(std::string_view token, std::string_view kind) {
  const std::string body = decode_token_body(token, kind);
  try {
    models::StrictJsonReader reader(body);
    Payload payload = Payload::from_payload(reader);
    reader.finish();
    return payload;
  } catch (const mtproto::Error& error) {
    throw error.with_context("Invalid continuation or asset token data");
  }
}

}  // namespace service
