#include "service/download/cache_commit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mtproto/error.h"
#include "os/errors.h"
#include "os/files.h"
#include "support/temp_dir.h"

namespace service {
namespace {

// The operating system's steps, each noted as it is taken; the one named `failing` fails
// instead, as a disk that reports an I/O error.
struct NotedSteps {
  CachePaths paths;
  std::string failing;
  std::vector<std::string> taken;

  void take(const std::string& step) {
    taken.push_back(step);
    if (step == failing) throw os::os_error(EIO);
  }

  CommitSteps steps() {
    return CommitSteps{
        [this](int fd) {
          struct stat open {};
          struct stat partial {};
          const bool is_partial = ::fstat(fd, &open) == 0 &&
                                  ::stat(paths.partial.c_str(), &partial) == 0 &&
                                  open.st_ino == partial.st_ino;
          take(is_partial ? "sync partial" : "sync another file");
          os::sync_file(fd);
        },
        [this](const std::filesystem::path& from, const std::filesystem::path& to) {
          take(from == paths.partial && to == paths.file ? "rename partial to file"
                                                         : "rename elsewhere");
          os::rename_file(from, to);
        },
        [this](const std::filesystem::path& directory) {
          take(directory == paths.directory ? "sync directory" : "sync another directory");
          os::sync_directory(directory);
        },
        [this](const std::filesystem::path& file) {
          take(file == paths.file ? "remove file" : "remove another file");
          os::remove_file_if_present(file);
        },
    };
  }
};

std::vector<std::string> entries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The data reaches the disk before the file takes its cache name, and the name reaches the disk
// before success is reported. A step that fails ends the commit with its error, naming the file,
// and no failure leaves a cache file (the partial file is left to the download's guard).
TEST(CacheCommit, StepsInDurableOrderAndNoCacheFileOnFailure) {
  const struct {
    std::string failing;
    std::vector<std::string> taken;
    std::string error;  // {dir} stands for the cache directory
    std::vector<std::string> left;
  } cases[] = {
      {"", {"sync partial", "rename partial to file", "sync directory"}, "", {"asset.bin"}},
      {"sync partial",
       {"sync partial"},
       "Cannot sync file {dir}/asset.bin.part: Input/output error",
       {"asset.bin.part"}},
      {"rename partial to file",
       {"sync partial", "rename partial to file"},
       "Cannot rename {dir}/asset.bin.part to {dir}/asset.bin: Input/output error",
       {"asset.bin.part"}},
      {"sync directory",
       {"sync partial", "rename partial to file", "sync directory", "remove file"},
       "Cannot sync directory {dir}: Input/output error",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing.empty() ? "nothing fails" : c.failing);
    test_support::TempDir dir;
    NotedSteps noted{
        CachePaths{dir.path(), dir / "asset.bin", dir / "asset.bin.part"}, c.failing, {}};
    std::ofstream(noted.paths.partial) << "the whole file";
    std::string error;
    try {
      commit_to_cache(os::UniqueFd(::open(noted.paths.partial.c_str(), O_RDWR | O_CLOEXEC)),
                      noted.paths, noted.steps());
    } catch (const mtproto::Error& thrown) {
      error = thrown.joined();
    }
    std::string expected = c.error;
    for (std::size_t at; (at = expected.find("{dir}")) != std::string::npos;) {
      expected.replace(at, 5, dir.path().string());
    }
    EXPECT_EQ(error, expected);
    EXPECT_EQ(noted.taken, c.taken);
    EXPECT_EQ(entries(dir.path()), c.left);
    if (c.failing.empty()) {
      EXPECT_EQ(test_support::file_text(noted.paths.file), "the whole file");
    }
  }
}

}  // namespace
}  // namespace service
