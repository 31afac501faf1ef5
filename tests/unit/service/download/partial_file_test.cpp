#include "service/download/partial_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mtproto/error.h"
#include "support/temp_dir.h"

namespace service {
namespace {

TEST(PartialFile, DropRemovesTheFileItCreatedAndReleaseKeepsIt) {
  test_support::TempDir dir;
  const auto dropped = dir / "dropped.part";
  {
    PartialFile partial = PartialFile::create(dropped);
    struct stat status {};
    ASSERT_EQ(::stat(dropped.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // Moving the guard moves the duty: only the last owner removes.
    PartialFile moved = std::move(partial);
    EXPECT_TRUE(std::filesystem::exists(dropped));
  }
  EXPECT_FALSE(std::filesystem::exists(dropped));

  const auto kept = dir / "kept.part";
  {
    PartialFile partial = PartialFile::create(kept);
    partial.release();
  }
  EXPECT_TRUE(std::filesystem::exists(kept));
}

// A file that appeared at the path (another download's) makes the create fail, and the failed
// create leaves that file alone.
TEST(PartialFile, FailedCreateLeavesTheFileThatWasThere) {
  test_support::TempDir dir;
  const auto path = dir / "taken.part";
  std::ofstream(path) << "someone else's";
  try {
    PartialFile partial = PartialFile::create(path);
    ADD_FAILURE() << "created over an existing file";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.joined(), "Cannot open private file " + path.string() + ": File exists");
  }
  EXPECT_EQ(test_support::file_text(path), "someone else's");
}

}  // namespace
}  // namespace service
