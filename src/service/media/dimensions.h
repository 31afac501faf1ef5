#pragma once

#include <cstdint>
#include <optional>

namespace service::media {

// A width or height as a media asset holds it: unsigned, so a negative value that Telegram
// sends leaves the field absent.
inline std::optional<std::uint32_t> asset_dimension(std::int32_t value) {
  if (value < 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace service::media
