#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// The arguments of the three data operations. The command line and the terminal UI fill them
// directly; the MCP tools decode them from JSON with `deserialize`, which refuses unknown keys
// and wrong types but leaves range checks to the operations.
namespace models {

class SchemaGenerator;

struct ListChatsRequest {
  static constexpr std::string_view schema_name = "ListChatsRequest";

  std::optional<std::string> query{};
  std::optional<std::uint64_t> limit{};
  std::optional<std::string> cursor{};

  // Throws mtproto::Error with the decoding error's text.
  static ListChatsRequest deserialize(const nlohmann::json& value);
  static nlohmann::json json_schema(SchemaGenerator& generator);

  bool operator==(const ListChatsRequest&) const = default;
};

struct ReadChatRequest {
  static constexpr std::string_view schema_name = "ReadChatRequest";

  std::string chat{};
  std::optional<std::uint64_t> count{};
  bool unread = false;
  std::optional<std::uint32_t> days{};
  std::optional<std::string> since{};
  std::optional<std::string> until{};
  std::optional<std::uint64_t> limit{};
  std::optional<std::string> cursor{};

  static ReadChatRequest deserialize(const nlohmann::json& value);
  static nlohmann::json json_schema(SchemaGenerator& generator);

  bool operator==(const ReadChatRequest&) const = default;
};

struct DownloadMediaRequest {
  static constexpr std::string_view schema_name = "DownloadMediaRequest";

  std::string asset_id{};
  std::optional<std::uint64_t> max_bytes{};

  static DownloadMediaRequest deserialize(const nlohmann::json& value);
  static nlohmann::json json_schema(SchemaGenerator& generator);

  bool operator==(const DownloadMediaRequest&) const = default;
};

}  // namespace models
