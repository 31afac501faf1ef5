#include "service/download/remote_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mtproto/error.h"
#include "mtproto/tl/api/Document.h"
#include "mtproto/tl/api/GeoPoint.h"
#include "mtproto/tl/api/Photo.h"
#include "mtproto/tl/api/PhotoSize.h"

namespace service {
namespace {

namespace tl = mtproto::tl;

tl::Ptr<tl::PhotoSize> plain(std::string type, std::int32_t size) {
  auto entry = tl::make<tl::photoSize>();
  entry->type = std::move(type);
  entry->size = size;
  return entry;
}

tl::Ptr<tl::PhotoSize> progressive(std::string type, std::vector<std::int32_t> sizes) {
  auto entry = tl::make<tl::photoSizeProgressive>();
  entry->type = std::move(type);
  entry->sizes = std::move(sizes);
  return entry;
}

tl::Ptr<tl::PhotoSize> stripped(std::size_t length) {
  auto entry = tl::make<tl::photoStrippedSize>();
  entry->type = "i";
  entry->bytes.assign(length, 1);
  return entry;
}

tl::Ptr<tl::MessageMedia> photo_media(std::vector<tl::Ptr<tl::PhotoSize>> sizes) {
  auto photo = tl::make<tl::photo>();
  photo->id = 5000;
  photo->access_hash = 51;
  photo->file_reference = {10, 11};
  photo->dc_id = 4;
  photo->sizes = std::move(sizes);
  auto media = tl::make<tl::messageMediaPhoto>();
  media->photo = photo;
  return media;
}

std::string photo_size_fetched(std::vector<tl::Ptr<tl::PhotoSize>> sizes) {
  try {
    const RemoteFile file = remote_file(*photo_media(std::move(sizes)));
    const auto* location = tl::as<tl::inputPhotoFileLocation>(file.location);
    if (location == nullptr) return "not a photo location";
    EXPECT_EQ(file.dc, 4);
    EXPECT_EQ(location->id, 5000);
    EXPECT_EQ(location->access_hash, 51);
    EXPECT_EQ(location->file_reference, (mtproto::Bytes{10, 11}));
    return location->thumb_size;
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
}

// The size fetched is the one whose bytes the photo's metadata announces: the largest.
TEST(RemoteFile, PhotoIsFetchedAtItsLargestSize) {
  const std::string none = "Telegram serves no downloadable size of this photo";
  EXPECT_EQ(photo_size_fetched({stripped(100), plain("m", 20000), progressive("y", {5, 90000}),
                                plain("x", 60000)}),
            "y");
  // Equal sizes: the later entry, as the metadata has it.
  EXPECT_EQ(photo_size_fetched({plain("m", 20000), plain("x", 20000)}), "x");
  // A stripped preview larger than every served size is inside the message, not served.
  EXPECT_EQ(photo_size_fetched({plain("s", 100), stripped(100)}), none);
  EXPECT_EQ(photo_size_fetched({}), none);
}

TEST(RemoteFile, DocumentIsFetchedWholeOnItsDataCenter) {
  auto document = tl::make<tl::document>();
  document->id = 6000;
  document->access_hash = 61;
  document->file_reference = {1, 2};
  document->dc_id = 4;
  auto media = tl::make<tl::messageMediaDocument>();
  media->document = document;
  const RemoteFile file = remote_file(*media);
  const auto* location = tl::as<tl::inputDocumentFileLocation>(file.location);
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(file.dc, 4);
  EXPECT_EQ(location->id, 6000);
  EXPECT_EQ(location->access_hash, 61);
  EXPECT_EQ(location->file_reference, (mtproto::Bytes{1, 2}));
  EXPECT_EQ(location->thumb_size, "");

  auto geo = tl::make<tl::messageMediaGeo>();
  geo->geo = tl::make<tl::geoPoint>();
  EXPECT_THROW(remote_file(*geo), mtproto::Error);
}

}  // namespace
}  // namespace service
