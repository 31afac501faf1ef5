#pragma once

#include <optional>
#include <string_view>

namespace service::media {

// The file extension (without a full stop) that names a cached asset of this MIME type. The
// type is matched whole and exactly, so "image/JPEG" or "image/jpeg; q=1" give "bin", as does
// a missing type.
std::string_view extension(std::optional<std::string_view> mime_type);

}  // namespace service::media
