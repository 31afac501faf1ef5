#include "service/media/media_metadata.h"

#include <string>

#include "mtproto/tl/api/Photo.h"
#include "service/media/asset_ref.h"
#include "service/media/dimensions.h"
#include "service/media/document_metadata.h"
#include "service/media/photo_sizes.h"

namespace service::media {

namespace tl = mtproto::tl;

namespace {

// Fills the photo fields and returns the photo's ID; nothing for a missing or empty photo.
std::optional<std::int64_t> photo_metadata(const tl::Ptr<tl::Photo>& object,
                                           models::MediaAsset& asset) {
  const auto* photo = tl::as<tl::photo>(object);
  if (photo == nullptr) return std::nullopt;
  asset.kind = "photo";
  asset.mime_type = "image/jpeg";
  if (const tl::PhotoSize* largest = largest_photo_size(photo->sizes)) {
    asset.size_bytes = photo_size_bytes(*largest);
    if (const auto dimensions = photo_size_dimensions(*largest)) {
      asset.width = asset_dimension(dimensions->w);
      asset.height = asset_dimension(dimensions->h);
    }
  }
  return photo->id;
}

}  // namespace

std::optional<models::MediaAsset> metadata(std::string_view chat, std::int32_t message_id,
                                           const tl::MessageMedia& media) {
  models::MediaAsset asset;
  std::optional<std::int64_t> media_id;
  if (const auto* photo = tl::as<tl::messageMediaPhoto>(&media)) {
    media_id = photo_metadata(photo->photo, asset);
  } else if (const auto* document = tl::as<tl::messageMediaDocument>(&media)) {
    media_id = document_metadata(document->document, asset);
    if (media_id && is_sticker(document->document)) asset.kind = "sticker";
  }
  if (!media_id) return std::nullopt;

  const AssetRef ref{1, std::string(chat), message_id, *media_id};
  asset.asset_id = ref.encode();
  return asset;
}

}  // namespace service::media
