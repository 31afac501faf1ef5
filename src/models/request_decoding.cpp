#include <limits>

#include "models/json_field_decoding.h"
#include "models/requests.h"

namespace models {
namespace {

// `usize` fields are 64-bit on every platform we build for.
constexpr auto kUsizeMax = std::numeric_limits<std::uint64_t>::max();
constexpr auto kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr auto kU64Max = std::numeric_limits<std::uint64_t>::max();

}  // namespace

ListChatsRequest ListChatsRequest::deserialize(const nlohmann::json& value) {
  static const json_fields::StructFields fields("ListChatsRequest", {"query", "limit", "cursor"});
  ListChatsRequest request;
  fields.visit(value, [&](std::size_t index, const nlohmann::json& member) {
    switch (index) {
      case 0:
        request.query = json_fields::decode_optional_string(member);
        break;
      case 1:
        request.limit = json_fields::decode_optional_unsigned(member, kUsizeMax, "usize");
        break;
      case 2:
        request.cursor = json_fields::decode_optional_string(member);
        break;
    }
  });
  return request;
}

ReadChatRequest ReadChatRequest::deserialize(const nlohmann::json& value) {
  static const json_fields::StructFields fields(
      "ReadChatRequest", {"chat", "count", "unread", "days", "since", "until", "limit", "cursor"});
  ReadChatRequest request;
  const auto present = fields.visit(value, [&](std::size_t index, const nlohmann::json& member) {
    switch (index) {
      case 0:
        request.chat = json_fields::decode_string(member);
        break;
      case 1:
        request.count = json_fields::decode_optional_unsigned(member, kUsizeMax, "usize");
        break;
      case 2:
        request.unread = json_fields::decode_bool(member);
        break;
      case 3: {
        const auto given = json_fields::decode_optional_unsigned(member, kU32Max, "u32");
        if (given) request.days = static_cast<std::uint32_t>(*given);
        break;
      }
      case 4:
        request.since = json_fields::decode_optional_string(member);
        break;
      case 5:
        request.until = json_fields::decode_optional_string(member);
        break;
      case 6:
        request.limit = json_fields::decode_optional_unsigned(member, kUsizeMax, "usize");
        break;
      case 7:
        request.cursor = json_fields::decode_optional_string(member);
        break;
    }
  });
  fields.require(present, 0);
  return request;
}

DownloadMediaRequest DownloadMediaRequest::deserialize(const nlohmann::json& value) {
  static const json_fields::StructFields fields("DownloadMediaRequest", {"asset_id", "max_bytes"});
  DownloadMediaRequest request;
  const auto present = fields.visit(value, [&](std::size_t index, const nlohmann::json& member) {
    switch (index) {
      case 0:
        request.asset_id = json_fields::decode_string(member);
        break;
      case 1:
        request.max_bytes = json_fields::decode_optional_unsigned(member, kU64Max, "u64");
        break;
    }
  });
  fields.require(present, 0);
  return request;
}

}  // namespace models
