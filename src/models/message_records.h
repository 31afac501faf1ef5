#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/chat_records.h"

namespace models {

class JsonWriter;
class SchemaGenerator;
class StrictJsonReader;

// The author of a message.
struct SenderSummary {
  static constexpr std::string_view schema_name = "SenderSummary";

  std::string id{};
  std::optional<std::string> name{};
  std::optional<std::string> username{};

  nlohmann::json serialize() const;
  // The same JSON text as serialize() prints, written straight into `out`.
  void write_json(JsonWriter& out) const;
  static nlohmann::json json_schema(SchemaGenerator& generator);

  bool operator==(const SenderSummary&) const = default;
};

// One downloadable asset of a message; `asset_id` is an asset token.
struct MediaAsset {
  static constexpr std::string_view schema_name = "MediaAsset";

  std::string asset_id{};
  std::string kind{};
  std::optional<std::string> mime_type{};
  std::optional<std::string> file_name{};
  std::optional<std::uint64_t> size_bytes{};
  std::optional<std::uint32_t> width{};
  std::optional<std::uint32_t> height{};
  std::optional<double> duration_seconds{};

  nlohmann::json serialize() const;
  // The same JSON text as serialize() prints, written straight into `out`.
  void write_json(JsonWriter& out) const;
  static nlohmann::json json_schema(SchemaGenerator& generator);

  bool operator==(const MediaAsset&) const = default;
};

// One message. `grouped_id` is a 64-bit identifier kept as decimal text, because JavaScript
// readers would round it as a number.
struct MessageRecord {
  static constexpr std::string_view schema_name = "MessageRecord";

  std::int32_t id = 0;
  std::string date{};  // RFC 3339
  std::optional<SenderSummary> sender{};
  bool outgoing = false;
  std::string text{};
  std::optional<std::int32_t> reply_to_message_id{};
  std::optional<std::string> edited_at{};  // RFC 3339
  std::optional<std::string> grouped_id{};
  std::vector<MediaAsset> media{};
  std::optional<std::string> service_action{};

  nlohmann::json serialize() const;
  // The same JSON text as serialize() prints, written straight into `out`.
  void write_json(JsonWriter& out) const;
  static nlohmann::json json_schema(SchemaGenerator& generator);

  bool operator==(const MessageRecord&) const = default;
};

// A chat's read state, captured on the first page of an unread read.
struct UnreadSnapshot {
  static constexpr std::string_view schema_name = "UnreadSnapshot";

  std::int32_t read_inbox_max_id = 0;
  std::int32_t top_message_id = 0;
  std::int32_t unread_count = 0;
  bool unread_mark = false;

  nlohmann::json serialize() const;
  // The same JSON text as serialize() prints, written straight into `out`.
  void write_json(JsonWriter& out) const;
  static nlohmann::json json_schema(SchemaGenerator& generator);

  // The form inside continuation tokens: keys in declaration order.
  nlohmann::ordered_json to_payload() const;
  // Reads the token form back; unknown and repeated keys are refused.
  static UnreadSnapshot from_payload(StrictJsonReader& reader);

  bool operator==(const UnreadSnapshot&) const = default;
};

// One page of a chat read. `unread_snapshot` and `read_through_message_id` are left out of the
// JSON when absent; every other optional field is written as null.
struct MessagePage {
  static constexpr std::string_view schema_name = "MessagePage";

  std::uint32_t schema_version = 1;
  ChatSummary chat{};
  std::string since{};  // RFC 3339
  std::string until{};  // RFC 3339
  std::string order = "newest_first";
  std::optional<UnreadSnapshot> unread_snapshot{};
  std::optional<std::int32_t> read_through_message_id{};
  std::vector<MessageRecord> messages{};
  std::optional<std::string> next_cursor{};
  bool complete = false;

  nlohmann::json serialize() const;
  // The same JSON text as serialize() prints, written straight into `out`.
  void write_json(JsonWriter& out) const;
  static nlohmann::json json_schema(SchemaGenerator& generator);

  bool operator==(const MessagePage&) const = default;
};

}  // namespace models
