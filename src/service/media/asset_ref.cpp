#include "service/media/asset_ref.h"

#include <array>

#include "models/json_writer.h"
#include "service/peers/chat_id.h"
#include "service/tokens/tokens.h"

namespace service::media {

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

// Written straight into the text: every photo and document of a page gets a token, and a tree
// of JSON values cost ten times the text itself. The writer's strings are the tree's (escaped,
// ill-formed UTF-8 replaced); the keys are in declaration order, which its objects refuse, so
// the punctuation is ours.
std::string AssetRef::encode() const {
  std::string json = R"({"v":)";
  models::JsonWriter writer(json, models::JsonWriter::Layout::Compact);
  writer.number(v);
  json += R"(,"chat":)";
  writer.text(chat);
  json += R"(,"message":)";
  writer.number(message);
  json += R"(,"media":)";
  writer.number(media);
  json += '}';
  return encode_token_json(kAssetTokenKind, json);
}

AssetRef AssetRef::decode(std::string_view asset_id) {
  AssetRef ref = decode_token<AssetRef>(asset_id, kAssetTokenKind);
  if (ref.v != 1) throw mtproto::Error("Unsupported asset version");
  if (!parse_chat_id(ref.chat)) throw mtproto::Error("Invalid asset chat ID");
  if (ref.message < 1) throw mtproto::Error("Invalid asset message ID");
  return ref;
}

}  // namespace service::media
