#include "service/download/remote_file.h"

#include <string>

#include "mtproto/error.h"
#include "mtproto/tl/api/Document.h"
#include "mtproto/tl/api/Photo.h"
#include "mtproto/tl/api/PhotoSize.h"
#include "service/media/photo_sizes.h"

namespace service {

namespace tl = mtproto::tl;

namespace {

// The type letter of a size that Telegram serves by upload.getFile.
const std::string* served_size_type(const tl::PhotoSize& size) {
  if (const auto* plain = tl::as<tl::photoSize>(&size)) return &plain->type;
  if (const auto* progressive = tl::as<tl::photoSizeProgressive>(&size)) {
    return &progressive->type;
  }
  if (const auto* cached = tl::as<tl::photoCachedSize>(&size)) return &cached->type;
  return nullptr;
}

RemoteFile photo_file(const tl::photo& photo) {
  const tl::PhotoSize* largest = media::largest_photo_size(photo.sizes);
  const std::string* type = largest == nullptr ? nullptr : served_size_type(*largest);
  if (type == nullptr) throw mtproto::Error("Telegram serves no downloadable size of this photo");
  auto location = tl::make<tl::inputPhotoFileLocation>();
  location->id = photo.id;
  location->access_hash = photo.access_hash;
  location->file_reference = photo.file_reference;
  location->thumb_size = *type;
  return RemoteFile{photo.dc_id, std::move(location)};
}

RemoteFile document_file(const tl::document& document) {
  auto location = tl::make<tl::inputDocumentFileLocation>();
  location->id = document.id;
  location->access_hash = document.access_hash;
  location->file_reference = document.file_reference;
  return RemoteFile{document.dc_id, std::move(location)};
}

}  // namespace

RemoteFile remote_file(const tl::MessageMedia& media) {
  if (const auto* photo_media = tl::as<tl::messageMediaPhoto>(&media)) {
    if (const auto* photo = tl::as<tl::photo>(photo_media->photo)) return photo_file(*photo);
  } else if (const auto* document_media = tl::as<tl::messageMediaDocument>(&media)) {
    if (const auto* document = tl::as<tl::document>(document_media->document)) {
      return document_file(*document);
    }
  }
  throw mtproto::Error("This media is not downloadable");
}

}  // namespace service
