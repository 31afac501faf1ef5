#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace models {

class SchemaGenerator;

// The result of downloading one asset into the private media cache.
struct DownloadedMedia {
  static constexpr std::string_view schema_name = "DownloadedMedia";

  std::uint32_t schema_version = 1;
  std::string asset_id{};
  std::string path{};  // absolute, on the host that runs the program
  std::optional<std::string> mime_type{};
  std::uint64_t size_bytes = 0;
  bool cached = false;

  nlohmann::json serialize() const;
  static nlohmann::json json_schema(SchemaGenerator& generator);

  bool operator==(const DownloadedMedia&) const = default;
};

}  // namespace models
