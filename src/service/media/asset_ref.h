#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "models/strict_json_reader.h"

namespace service::media {

inline constexpr std::string_view kAssetTokenKind = "asset";

// The payload of an asset token: which photo or document of which message. The token text is
// the `asset_id` of a media asset and names its file in the media cache.
struct AssetRef {
  std::uint8_t v = 1;
  std::string chat{};  // typed chat ID
  std::int32_t message = 0;
  std::int64_t media = 0;  // photo or document ID

  static AssetRef from_payload(models::StrictJsonReader& reader);

  // The token text of this asset: the payload's compact JSON with its keys in declaration
  // order.
  std::string encode() const;
  // Decodes an `asset_id` and checks its version, chat and message. Throws mtproto::Error.
  static AssetRef decode(std::string_view asset_id);

  bool operator==(const AssetRef&) const = default;
};

}  // namespace service::media
