#include "os/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mtproto/error.h"
#include "os/unique_fd.h"
#include "support/temp_dir.h"

namespace os {
namespace {

TEST(Files, StatusLooksAtTheLinkItself) {
  test_support::TempDir dir;
  std::ofstream(dir / "file") << "12345";
  std::filesystem::create_symlink(dir / "file", dir / "link");
  std::filesystem::create_directory(dir / "directory");

  const auto file = status_without_following(dir / "file");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->regular);
  EXPECT_EQ(file->size, 5u);
  EXPECT_FALSE(status_without_following(dir / "link")->regular);
  EXPECT_FALSE(status_without_following(dir / "directory")->regular);
  EXPECT_FALSE(status_without_following(dir / "missing"));
}

TEST(Files, RemoveAcceptsAMissingFileOnly) {
  test_support::TempDir dir;
  std::ofstream(dir / "file") << "x";
  remove_file_if_present(dir / "file");
  EXPECT_FALSE(std::filesystem::exists(dir / "file"));
  remove_file_if_present(dir / "file");
  std::filesystem::create_directory(dir / "directory");
  EXPECT_THROW(remove_file_if_present(dir / "directory"), mtproto::Error);
  EXPECT_TRUE(std::filesystem::exists(dir / "directory"));
}

TEST(Files, WrittenSyncedAndRenamedOverAnOlderFile) {
  test_support::TempDir dir;
  std::ofstream(dir / "final") << "old";
  {
    const UniqueFd file(::open((dir / "new").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.valid());
    const std::string text = "new bytes";
    write_file(file.get(),
               mtproto::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    sync_file(file.get());
  }
  rename_file(dir / "new", dir / "final");
  sync_directory(dir.path());
  EXPECT_EQ(test_support::file_text(dir / "final"), "new bytes");
  EXPECT_FALSE(std::filesystem::exists(dir / "new"));
  EXPECT_THROW(rename_file(dir / "new", dir / "final"), mtproto::Error);
}

TEST(Files, DirectorySyncRefusesALink) {
  test_support::TempDir dir;
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  EXPECT_THROW(sync_directory(dir / "link"), mtproto::Error);
  EXPECT_THROW(sync_directory(dir / "missing"), mtproto::Error);
}

}  // namespace
}  // namespace os
