#include "service/media/mime.h"

#include <array>
#include <utility>

namespace service::media {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kExtensions = {{
    {"image/jpeg", "jpg"},
    {"image/png", "png"},
    {"image/gif", "gif"},
    {"image/webp", "webp"},
    {"audio/ogg", "ogg"},
    {"audio/mp4", "m4a"},
    {"audio/mpeg", "mp3"},
    {"audio/wav", "wav"},
    {"audio/x-wav", "wav"},
    {"video/mp4", "mp4"},
    {"video/webm", "webm"},
    {"application/pdf", "pdf"},
}};

}  // namespace

std::string_view extension(std::optional<std::string_view> mime_type) {
  if (mime_type) {
    for (const auto& [type, ext] : kExtensions) {
      if (type == *mime_type) return ext;
    }
  }
  return "bin";
}

}  // namespace service::media
