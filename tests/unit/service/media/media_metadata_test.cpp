#include "service/media/media_metadata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mtproto/tl/api/Document.h"
#include "mtproto/tl/api/DocumentAttribute.h"
#include "mtproto/tl/api/InputStickerSet.h"
#include "mtproto/tl/api/Photo.h"
#include "mtproto/tl/api/PhotoSize.h"
#include "service/media/asset_ref.h"
#include "service/media/document_metadata.h"
#include "service/media/mime.h"
#include "service/media/photo_sizes.h"

namespace service::media {
namespace {

namespace tl = mtproto::tl;

tl::Ptr<tl::PhotoSize> sized(std::int32_t w, std::int32_t h, std::int32_t size) {
  auto entry = tl::make<tl::photoSize>();
  entry->type = "x";
  entry->w = w;
  entry->h = h;
  entry->size = size;
  return entry;
}

tl::Ptr<tl::PhotoSize> stripped(mtproto::Bytes bytes) {
  auto entry = tl::make<tl::photoStrippedSize>();
  entry->type = "i";
  entry->bytes = std::move(bytes);
  return entry;
}

tl::Ptr<tl::PhotoSize> progressive(std::int32_t w, std::int32_t h,
                                   std::vector<std::int32_t> steps) {
  auto entry = tl::make<tl::photoSizeProgressive>();
  entry->type = "y";
  entry->w = w;
  entry->h = h;
  entry->sizes = std::move(steps);
  return entry;
}

tl::Ptr<tl::PhotoSize> cached(std::int32_t w, std::int32_t h, std::size_t length) {
  auto entry = tl::make<tl::photoCachedSize>();
  entry->type = "s";
  entry->w = w;
  entry->h = h;
  entry->bytes.assign(length, 0xFF);
  return entry;
}

tl::Ptr<tl::PhotoSize> path(std::size_t length) {
  auto entry = tl::make<tl::photoPathSize>();
  entry->type = "j";
  entry->bytes.assign(length, 0x20);
  return entry;
}

tl::Ptr<tl::PhotoSize> empty_size() { return tl::make<tl::photoSizeEmpty>(); }

tl::Ptr<tl::MessageMedia> photo_media(std::vector<tl::Ptr<tl::PhotoSize>> sizes,
                                      std::int64_t id = 555) {
  auto photo = tl::make<tl::photo>();
  photo->id = id;
  photo->sizes = std::move(sizes);
  auto media = tl::make<tl::messageMediaPhoto>();
  media->photo = photo;
  return media;
}

tl::Ptr<tl::DocumentAttribute> video(double duration, std::int32_t w, std::int32_t h,
                                     bool round = false) {
  auto attribute = tl::make<tl::documentAttributeVideo>();
  attribute->duration = duration;
  attribute->w = w;
  attribute->h = h;
  attribute->round_message = round;
  return attribute;
}

tl::Ptr<tl::DocumentAttribute> audio(std::int32_t duration, bool voice = false) {
  auto attribute = tl::make<tl::documentAttributeAudio>();
  attribute->duration = duration;
  attribute->voice = voice;
  return attribute;
}

tl::Ptr<tl::DocumentAttribute> image(std::int32_t w, std::int32_t h) {
  auto attribute = tl::make<tl::documentAttributeImageSize>();
  attribute->w = w;
  attribute->h = h;
  return attribute;
}

tl::Ptr<tl::DocumentAttribute> file_name(std::string name) {
  auto attribute = tl::make<tl::documentAttributeFilename>();
  attribute->file_name = std::move(name);
  return attribute;
}

tl::Ptr<tl::DocumentAttribute> animated() { return tl::make<tl::documentAttributeAnimated>(); }

tl::Ptr<tl::DocumentAttribute> sticker() {
  auto attribute = tl::make<tl::documentAttributeSticker>();
  attribute->alt = "🙂";
  attribute->stickerset = tl::make<tl::inputStickerSetEmpty>();
  return attribute;
}

tl::Ptr<tl::Document> document(std::string mime, std::int64_t size,
                               std::vector<tl::Ptr<tl::DocumentAttribute>> attributes,
                               std::int64_t id = 900) {
  auto doc = tl::make<tl::document>();
  doc->id = id;
  doc->mime_type = std::move(mime);
  doc->size = size;
  doc->attributes = std::move(attributes);
  return doc;
}

tl::Ptr<tl::MessageMedia> document_media(tl::Ptr<tl::Document> doc) {
  auto media = tl::make<tl::messageMediaDocument>();
  media->document = std::move(doc);
  return media;
}

TEST(MediaExtension, WholeTypeMatchesExactly) {
  const struct {
    std::optional<std::string_view> mime;
    std::string_view extension;
  } cases[] = {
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
      {"image/jpg", "bin"},
      {"Image/jpeg", "bin"},
      {"image/jpeg; q=1", "bin"},
      {" image/jpeg", "bin"},
      {"", "bin"},
      {std::nullopt, "bin"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extension(c.mime), c.extension) << c.mime.value_or("(none)");
  }
}

// What the largest entry of a size list says: its byte size and dimensions.
struct Largest {
  std::optional<std::uint64_t> bytes;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool operator==(const Largest&) const = default;
};

void PrintTo(const Largest& largest, std::ostream* out) {
  const auto show = [&](const auto& value) {
    if (value) {
      *out << *value;
    } else {
      *out << "null";
    }
  };
  *out << "{bytes ";
  show(largest.bytes);
  *out << ", ";
  show(largest.width);
  *out << "x";
  show(largest.height);
  *out << "}";
}

Largest photo_largest(std::vector<tl::Ptr<tl::PhotoSize>> sizes) {
  const auto asset = metadata("user:1", 1, *photo_media(std::move(sizes)));
  EXPECT_TRUE(asset.has_value());
  if (!asset) return {};
  EXPECT_EQ(asset->kind, "photo");
  EXPECT_EQ(asset->mime_type, "image/jpeg");
  EXPECT_EQ(asset->file_name, std::nullopt);
  EXPECT_EQ(asset->duration_seconds, std::nullopt);
  return {asset->size_bytes, asset->width, asset->height};
}

TEST(PhotoMetadata, LargestSizeGivesBytesAndDimensions) {
  const mtproto::Bytes stripped_jpeg(100, 0x01);
  const struct {
    const char* name;
    std::vector<tl::Ptr<tl::PhotoSize>> sizes;
    Largest expected;
  } cases[] = {
      {"equal sizes: the later entry wins",
       {stripped(stripped_jpeg), sized(640, 480, 20000), sized(1280, 960, 20000)},
       {20000, 1280, 960}},
      {"stripped bytes count with the JPEG header",
       {stripped(stripped_jpeg), sized(90, 90, 700)},
       {722, std::nullopt, std::nullopt}},
      {"short stripped size counts 0", {stripped({1, 2})}, {0, std::nullopt, std::nullopt}},
      {"stripped size without version byte counts 0", {stripped({2, 0, 0, 0})}, {0, {}, {}}},
      {"empty list", {}, {std::nullopt, std::nullopt, std::nullopt}},
      {"empty size", {empty_size()}, {0, std::nullopt, std::nullopt}},
      {"progressive: its largest step",
       {sized(320, 240, 9000), progressive(1280, 720, {100, 50000, 3000})},
       {50000, 1280, 720}},
      {"progressive without steps counts 0", {progressive(1280, 720, {})}, {0, 1280, 720}},
      {"negative progressive steps count 0",
       {sized(10, 10, 5), progressive(800, 600, {-1, -70})},
       {5, 10, 10}},
      {"negative size never wins", {sized(640, 480, 300), sized(9999, 9999, -1)}, {300, 640, 480}},
      {"only a negative size: it counts 0", {sized(640, 480, -20)}, {0, 640, 480}},
      {"cached bytes", {cached(40, 30, 900), path(800)}, {900, 40, 30}},
      {"path bytes, no dimensions", {cached(40, 30, 90), path(800)}, {800, {}, {}}},
      {"negative dimensions are absent, each on its own", {sized(-1, 720, 10)}, {10, {}, 720}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(photo_largest(c.sizes), c.expected) << c.name;
  }
}

TEST(PhotoMetadata, LargestPhotoSizeIsTheEntryItself) {
  const auto first = sized(640, 480, 20000);
  const auto second = sized(1280, 960, 20000);
  const std::vector<tl::Ptr<tl::PhotoSize>> sizes{first, second, stripped({1, 2, 3})};
  EXPECT_EQ(largest_photo_size(sizes), second.get());
  EXPECT_EQ(largest_photo_size({}), nullptr);
}

TEST(PhotoMetadata, MissingOrEmptyPhotoIsNoAsset) {
  auto no_photo = tl::make<tl::messageMediaPhoto>();
  EXPECT_EQ(metadata("user:1", 1, *no_photo), std::nullopt);
  auto empty_photo = tl::make<tl::messageMediaPhoto>();
  auto photo = tl::make<tl::photoEmpty>();
  photo->id = 4;
  empty_photo->photo = photo;
  EXPECT_EQ(metadata("user:1", 1, *empty_photo), std::nullopt);
}

TEST(MediaMetadata, AssetIdNamesChatMessageAndMedia) {
  const auto asset = metadata("channel:77", 12, *photo_media({sized(1, 1, 1)}, -5000000000));
  ASSERT_TRUE(asset.has_value());
  // {"v":1,"chat":"channel:77","message":12,"media":-5000000000} in base64url.
  EXPECT_EQ(
      asset->asset_id,
      "asset.eyJ2IjoxLCJjaGF0IjoiY2hhbm5lbDo3NyIsIm1lc3NhZ2UiOjEyLCJtZWRpYSI6LTUwMDAwMDAwMDB9");
  EXPECT_EQ(AssetRef::decode(asset->asset_id), (AssetRef{1, "channel:77", 12, -5000000000}));

  const auto doc = metadata("user:5", 3, *document_media(document("application/pdf", 10, {}, 42)));
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(AssetRef::decode(doc->asset_id), (AssetRef{1, "user:5", 3, 42}));
}

TEST(DocumentMetadata, KindFollowsAttributesThenMime) {
  const struct {
    const char* name;
    std::string mime;
    std::vector<tl::Ptr<tl::DocumentAttribute>> attributes;
    const char* kind;
  } cases[] = {
      {"plain file", "application/zip", {file_name("a.zip")}, "document"},
      {"video", "application/octet-stream", {video(3, 1, 1)}, "video"},
      {"round video", "video/mp4", {video(3, 1, 1, true)}, "video_note"},
      {"audio", "application/octet-stream", {audio(3)}, "audio"},
      {"voice", "audio/ogg", {audio(3, true)}, "voice"},
      {"later attribute overrides", "audio/ogg", {audio(3, true), video(3, 1, 1)}, "video"},
      {"round video and animation", "video/mp4", {video(3, 1, 1, true), animated()}, "animation"},
      {"animation before video", "video/mp4", {animated(), video(3, 1, 1)}, "animation"},
      {"animation alone", "image/gif", {animated(), image(1, 1)}, "animation"},
      {"video MIME without attributes", "video/quicktime", {}, "video"},
      {"audio MIME without attributes", "audio/flac", {image(1, 1)}, "audio"},
      {"bare audio/ prefix", "audio/", {}, "audio"},
      {"MIME compared case-sensitively", "Audio/ogg", {}, "document"},
      {"image stays a document", "image/png", {image(1, 1)}, "document"},
      {"empty MIME", "", {}, "document"},
  };
  for (const auto& c : cases) {
    models::MediaAsset asset;
    ASSERT_EQ(document_metadata(document(c.mime, 10, c.attributes), asset), 900) << c.name;
    EXPECT_EQ(asset.kind, c.kind) << c.name;
    EXPECT_EQ(asset.mime_type, c.mime) << c.name;
  }
}

TEST(DocumentMetadata, FieldsComeFromTheFirstFittingAttribute) {
  models::MediaAsset asset;
  const auto doc = document("video/mp4", 123456789012,
                            {image(-5, 40), file_name("first.mp4"), audio(61, true),
                             video(2.5, 1920, 1080), file_name("second.mp4")});
  ASSERT_EQ(document_metadata(doc, asset), 900);
  EXPECT_EQ(asset.file_name, "first.mp4");
  EXPECT_EQ(asset.size_bytes, 123456789012u);
  EXPECT_EQ(asset.duration_seconds, 61.0);  // the audio attribute comes first
  EXPECT_EQ(asset.width, std::nullopt);     // the image size comes first, with a negative w
  EXPECT_EQ(asset.height, 40u);
  EXPECT_EQ(asset.kind, "video");

  models::MediaAsset from_video;
  ASSERT_TRUE(document_metadata(document("video/mp4", -1, {video(7.25, -1, 720)}), from_video));
  EXPECT_EQ(from_video.size_bytes, std::nullopt);
  EXPECT_EQ(from_video.duration_seconds, 7.25);
  EXPECT_EQ(from_video.width, std::nullopt);
  EXPECT_EQ(from_video.height, 720u);
  EXPECT_EQ(from_video.file_name, std::nullopt);
}

TEST(DocumentMetadata, NoUsableDocumentLeavesTheAssetAlone) {
  models::MediaAsset asset;
  asset.kind = "untouched";
  EXPECT_EQ(document_metadata(nullptr, asset), std::nullopt);
  auto empty = tl::make<tl::documentEmpty>();
  empty->id = 9;
  EXPECT_EQ(document_metadata(empty, asset), std::nullopt);
  EXPECT_EQ(asset, (models::MediaAsset{.kind = "untouched"}));

  EXPECT_EQ(metadata("user:1", 1, *document_media(nullptr)), std::nullopt);
  EXPECT_EQ(metadata("user:1", 1, *document_media(empty)), std::nullopt);
}

TEST(DocumentMetadata, StickerKindWinsOverAttributes) {
  const auto asset = metadata(
      "chat:8", 2, *document_media(document("video/webm", 5000, {video(3, 512, 512), sticker()})));
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(asset->kind, "sticker");
  EXPECT_EQ(asset->mime_type, "video/webm");
  EXPECT_EQ(asset->width, 512u);
  EXPECT_EQ(asset->size_bytes, 5000u);
}

TEST(DocumentMetadata, TextFromOutsideTelegramIsRepaired) {
  models::MediaAsset asset;
  ASSERT_TRUE(document_metadata(document("text/\xFFplain", 1, {file_name("a\xC3.txt")}), asset));
  EXPECT_EQ(asset.mime_type, "text/\xEF\xBF\xBDplain");
  EXPECT_EQ(asset.file_name, "a\xEF\xBF\xBD.txt");
}

}  // namespace
}  // namespace service::media
