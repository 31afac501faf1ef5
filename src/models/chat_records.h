#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace models {

class JsonWriter;
class SchemaGenerator;
class StrictJsonReader;

// One chat as listings, reads and cursors show it.
struct ChatSummary {
  static constexpr std::string_view schema_name = "ChatSummary";

  std::string id{};  // typed chat ID
  std::string name{};
  std::optional<std::string> username{};
  std::string kind{};  // "user", "group" or "channel"
  std::optional<std::int32_t> unread_count{};

  nlohmann::json serialize() const;
  // The same JSON text as serialize() prints, written straight into `out`.
  void write_json(JsonWriter& out) const;
  static nlohmann::json json_schema(SchemaGenerator& generator);

  // The form inside continuation tokens: keys in declaration order, absent values as null.
  nlohmann::ordered_json to_payload() const;
  // Reads the token form back; unknown keys are skipped, repeated ones refused.
  static ChatSummary from_payload(StrictJsonReader& reader);

  bool operator==(const ChatSummary&) const = default;
};

// One page of a chat listing or search.
struct ChatPage {
  static constexpr std::string_view schema_name = "ChatPage";

  std::uint32_t schema_version = 1;
  std::vector<ChatSummary> chats{};
  std::optional<std::string> next_cursor{};
  std::uint64_t scanned = 0;
  bool complete = false;

  nlohmann::json serialize() const;
  static nlohmann::json json_schema(SchemaGenerator& generator);

  bool operator==(const ChatPage&) const = default;
};

}  // namespace models
