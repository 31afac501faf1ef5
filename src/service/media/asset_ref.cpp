#include "service/media/asset_ref.h"

#include <array>
#include <nlohmann/json.hpp>

#include "mtproto/utf8.h"
#include "service/peers/chat_id.h"
#include "service/tokens/tokens.h"

namespace service::media {

nlohmann::ordered_json AssetRef::to_payload() const {
  return {
      {"v", v},
      {"chat", mtproto::utf8::repair(chat)},
      {"message", message},
      {"media", media},
  };
}

AssetRef AssetRef::from_payload(models::StrictJsonReader& reader) {
  using Field = models::StrictJsonReader::Field;
  static constexpr std::array<Field, 4> fields = {{{"v"}, {"chat"}, {"message"}, {"media"}}};
  AssetRef ref;
  const auto read_field = [&](std::size_t index) {
    switch (index) {
      case 0:
        ref.v = reader.read_integer<std::uint8_t>();
        break;
      case 1:
        ref.chat = reader.read_string();
        break;
      case 2:
        ref.message = reader.read_integer<std::int32_t>();
        break;
      case 3:
        ref.media = reader.read_integer<std::int64_t>();
        break;
    }
  };
  reader.read_struct("AssetRef", fields, models::StrictJsonReader::UnknownKeys::Refuse, read_field);
  return ref;
}

std::string AssetRef::encode() const { return encode_token(kAssetTokenKind, *this); }

AssetRef AssetRef::decode(std::string_view asset_id) {
  AssetRef ref = decode_token<AssetRef>(asset_id, kAssetTokenKind);
  if (ref.v != 1) throw mtproto::Error("Unsupported asset version");
  if (!parse_chat_id(ref.chat)) throw mtproto::Error("Invalid asset chat ID");
  if (ref.message < 1) throw mtproto::Error("Invalid asset message ID");
  return ref;
}

}  // namespace service::media
