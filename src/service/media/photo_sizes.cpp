#include "service/media/photo_sizes.h"

#include <algorithm>

namespace service::media {

namespace tl = mtproto::tl;

namespace {

// A stripped thumbnail is a JPEG body without its fixed header; that header adds this many
// bytes when the thumbnail is expanded.
constexpr std::uint64_t kStrippedHeaderBytes = 622;

std::uint64_t non_negative(std::int32_t value) {
  return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

}  // namespace

std::uint64_t photo_size_bytes(const tl::PhotoSize& size) {
  switch (size.tl_id()) {
    case tl::photoSize::kId:
      return non_negative(static_cast<const tl::photoSize&>(size).size);
    case tl::photoCachedSize::kId:
      return static_cast<const tl::photoCachedSize&>(size).bytes.size();
    case tl::photoStrippedSize::kId: {
      const auto& bytes = static_cast<const tl::photoStrippedSize&>(size).bytes;
      if (bytes.size() >= 3 && bytes[0] == 1) return bytes.size() + kStrippedHeaderBytes;
      return 0;
    }
    case tl::photoSizeProgressive::kId: {
      const auto& steps = static_cast<const tl::photoSizeProgressive&>(size).sizes;
      std::uint64_t largest = 0;
      for (const std::int32_t step : steps) largest = std::max(largest, non_negative(step));
      return largest;
    }
    case tl::photoPathSize::kId:
      return static_cast<const tl::photoPathSize&>(size).bytes.size();
    default:  // photoSizeEmpty
      return 0;
  }
}

std::optional<PhotoDimensions> photo_size_dimensions(const tl::PhotoSize& size) {
  if (const auto* plain = tl::as<tl::photoSize>(&size)) return PhotoDimensions{plain->w, plain->h};
  if (const auto* cached = tl::as<tl::photoCachedSize>(&size)) {
    return PhotoDimensions{cached->w, cached->h};
  }
  if (const auto* progressive = tl::as<tl::photoSizeProgressive>(&size)) {
    return PhotoDimensions{progressive->w, progressive->h};
  }
  return std::nullopt;
}

const tl::PhotoSize* largest_photo_size(const std::vector<tl::Ptr<tl::PhotoSize>>& sizes) {
  const tl::PhotoSize* largest = nullptr;
  std::uint64_t largest_bytes = 0;
  for (const auto& size : sizes) {
    if (size == nullptr) continue;
    const std::uint64_t bytes = photo_size_bytes(*size);
    if (largest == nullptr || bytes >= largest_bytes) {
      largest = size.get();
      largest_bytes = bytes;
    }
  }
  return largest;
}

}  // namespace service::media
