#include "service/download/media_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "mtproto/error.h"
#include "support/temp_dir.h"

namespace service {
namespace {

TEST(MediaCache, NamesTheFileByTheTokenDigestAndTheMimeTypeAlone) {
  // The lower-case SHA-256 of "asset.x", and the extension of the MIME type from the fixed
  // table: a type that looks like a path gives `bin`, so no text from Telegram reaches a name.
  const std::string digest = "8c6fcf1df6c288e417c49ad374bc5955beb4b00c052c1cacfdae3242978b0fde";
  const struct {
    std::optional<std::string_view> mime_type;
    std::string extension;
  } cases[] = {
      {"application/pdf", "pdf"}, {"image/jpeg", "jpg"}, {std::nullopt, "bin"}, {"", "bin"},
      {"../../x/../y", "bin"},
  };
  for (const auto& c : cases) {
    const CachePaths paths = cache_paths("/data", "asset.x", c.mime_type);
    EXPECT_EQ(paths.directory, "/data/media");
    EXPECT_EQ(paths.file, "/data/media/" + digest + "." + c.extension);
    EXPECT_EQ(paths.partial, "/data/media/" + digest + "." + c.extension + ".part");
  }
  EXPECT_NE(cache_paths("/data", "asset.x", "image/jpeg").file,
            cache_paths("/data", "asset.y", "image/jpeg").file);
}

std::string usable(const std::filesystem::path& file, std::uint64_t max_bytes) {
  try {
    const std::optional<std::uint64_t> size = usable_cached_size(file, max_bytes);
    return size ? std::to_string(*size) + " bytes" : "download";
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
}

TEST(MediaCache, UsesOnlyARegularFileWithinTheLimit) {
  test_support::TempDir dir;
  const auto file = dir / "ten";
  std::ofstream(file) << "0123456789";
  std::filesystem::create_directory(dir / "directory");
  std::filesystem::create_symlink(file, dir / "link");

  EXPECT_EQ(usable(file, 10), "10 bytes");
  EXPECT_EQ(usable(file, 5), "Cached asset exceeds max_bytes=5");
  EXPECT_EQ(usable(dir / "missing", 10), "download");
  EXPECT_EQ(usable(dir / "directory", 10), "Cached asset is not a regular file");
  // A link to a good file is not followed.
  EXPECT_EQ(usable(dir / "link", 10), "Cached asset is not a regular file");
}

}  // namespace
}  // namespace service
