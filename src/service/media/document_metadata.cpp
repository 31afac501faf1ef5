#include "service/media/document_metadata.h"

#include <string_view>

#include "mtproto/tl/api/DocumentAttribute.h"
#include "mtproto/utf8.h"
#include "service/media/dimensions.h"

namespace service::media {

namespace tl = mtproto::tl;

namespace {

// Video and audio attributes say what the document plays as; a later one overrides an earlier
// one, and an animation attribute overrides them all. Only a document that none of them
// classified falls back to its MIME type.
std::string_view kind_of(const tl::document& document) {
  std::string_view kind = "document";
  bool animated = false;
  for (const auto& attribute : document.attributes) {
    if (const auto* video = tl::as<tl::documentAttributeVideo>(attribute)) {
      kind = video->round_message ? "video_note" : "video";
    } else if (const auto* audio = tl::as<tl::documentAttributeAudio>(attribute)) {
      kind = audio->voice ? "voice" : "audio";
    } else if (tl::as<tl::documentAttributeAnimated>(attribute)) {
      animated = true;
    }
  }
  if (animated) return "animation";
  if (kind != "document") return kind;
  const std::string_view mime = document.mime_type;
  if (mime.starts_with("audio/")) return "audio";
  if (mime.starts_with("video/")) return "video";
  return kind;
}

}  // namespace

std::optional<std::int64_t> document_metadata(const tl::Ptr<tl::Document>& object,
                                              models::MediaAsset& asset) {
  const auto* document = tl::as<tl::document>(object);
  if (document == nullptr) return std::nullopt;

  asset.kind = kind_of(*document);
  asset.mime_type = mtproto::utf8::repair(document->mime_type);
  if (document->size >= 0) asset.size_bytes = static_cast<std::uint64_t>(document->size);

  bool named = false;
  bool timed = false;
  bool sized = false;
  for (const auto& attribute : document->attributes) {
    if (const auto* file_name = tl::as<tl::documentAttributeFilename>(attribute)) {
      if (!named) asset.file_name = mtproto::utf8::repair(file_name->file_name);
      named = true;
    } else if (const auto* video = tl::as<tl::documentAttributeVideo>(attribute)) {
      if (!timed) asset.duration_seconds = video->duration;
      if (!sized) {
        asset.width = asset_dimension(video->w);
        asset.height = asset_dimension(video->h);
      }
      timed = sized = true;
    } else if (const auto* audio = tl::as<tl::documentAttributeAudio>(attribute)) {
      if (!timed) asset.duration_seconds = static_cast<double>(audio->duration);
      timed = true;
    } else if (const auto* image = tl::as<tl::documentAttributeImageSize>(attribute)) {
      if (!sized) {
        asset.width = asset_dimension(image->w);
        asset.height = asset_dimension(image->h);
      }
      sized = true;
    }
  }
  return document->id;
}

bool is_sticker(const tl::Ptr<tl::Document>& object) {
  const auto* document = tl::as<tl::document>(object);
  if (document == nullptr) return false;
  for (const auto& attribute : document->attributes) {
    if (tl::as<tl::documentAttributeSticker>(attribute)) return true;
  }
  return false;
}

}  // namespace service::media
