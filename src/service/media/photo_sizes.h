#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mtproto/tl/api/PhotoSize.h"

// Which entry of a photo's size list stands for the photo: the one with the most bytes.
namespace service::media {

struct PhotoDimensions {
  std::int32_t w = 0;
  std::int32_t h = 0;
};

// The byte size of one photo size entry. A negative size that Telegram sends counts as 0, so
// it never becomes a huge unsigned number that wins the comparison.
std::uint64_t photo_size_bytes(const mtproto::tl::PhotoSize& size);

// Width and height of an entry, when its constructor has them (as sent; may be negative).
std::optional<PhotoDimensions> photo_size_dimensions(const mtproto::tl::PhotoSize& size);

// The entry with the greatest byte size; among equal sizes the later one. Null for an empty
// list.
const mtproto::tl::PhotoSize* largest_photo_size(
    const std::vector<mtproto::tl::Ptr<mtproto::tl::PhotoSize>>& sizes);

}  // namespace service::media
