// Continuation and asset tokens as the service reads them back from a caller. The first byte
// picks the kind and whether the rest is the token text itself or the payload's JSON, put into
// a token here so that the JSON reader is reached. A token that decodes must encode to a token
// that decodes to the same payload.
#include "service/tokens/tokens.h"

#include <string>
#include <string_view>

#include "fuzz/targets.h"
#include "mtproto/error.h"
#include "service/media/asset_ref.h"
#include "service/tokens/cursors.h"
#include "text/base64url.h"

namespace fuzz {
namespace {

template <class Payload>
void decode_as(std::string_view token, std::string_view kind) {
  Payload payload;
  try {
    payload = service::decode_token<Payload>(token, kind);
  } catch (const mtproto::Error&) {
    return;
  }
  std::string again;
  try {
    again = service::encode_token(kind, payload);
  } catch (const mtproto::Error&) {
    // A payload whose token would be longer than a reader takes is refused when written.
    return;
  }
  fuzz_check(service::decode_token<Payload>(again, kind) == payload,
             "a token's payload changes when written again");
}

void decode_asset(std::string_view token) {
  service::media::AssetRef asset;
  try {
    asset = service::media::AssetRef::decode(token);
  } catch (const mtproto::Error&) {
    return;
  }
  fuzz_check(service::media::AssetRef::decode(asset.encode()) == asset,
             "an asset token's payload changes when written again");
}

}  // namespace

void tokens(Input data) {
  if (data.empty()) return;
  const std::string_view rest(reinterpret_cast<const char*>(data.data()) + 1, data.size() - 1);
  const bool payload_given = (data[0] & 4) != 0;
  const auto token = [&](std::string_view kind) {
    return payload_given ? std::string(kind) + "." + text::base64url::encode(rest)
                         : std::string(rest);
  };
  switch (data[0] % 4) {
    case 0:
      decode_as<service::ChatCursor>(token(service::kChatsTokenKind), service::kChatsTokenKind);
      break;
    case 1:
      decode_as<service::MessageCursor>(token(service::kMessagesTokenKind),
                                        service::kMessagesTokenKind);
      break;
    default:
      decode_asset(token(service::media::kAssetTokenKind));
      break;
  }
}

}  // namespace fuzz
