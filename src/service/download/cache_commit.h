#pragma once

#include <filesystem>
#include <functional>

#include "os/unique_fd.h"
#include "service/download/media_cache.h"

namespace service {

// The file system calls that turn a complete partial file into its cache entry. Tests pass
// their own to see the order of the calls or to make one of them fail.
struct CommitSteps {
  std::function<void(int fd)> sync_file;
  std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>
      rename_file;
  std::function<void(const std::filesystem::path& directory)> sync_directory;
  std::function<void(const std::filesystem::path& file)> remove_file;
};

// The operating system's calls.
CommitSteps system_commit_steps();

// Makes the complete partial file, open as `partial`, the cache entry of `paths`: syncs it to the
// disk and closes it, renames it to the cache name (replacing a file there), then syncs the
// directory. A caller told of success finds the whole file there after a crash. When the
// directory sync fails the entry is taken back, so no failure leaves a cache file; the partial
// file is the caller's to remove. Blocks. Throws mtproto::Error naming the file.
void commit_to_cache(os::UniqueFd partial, const CachePaths& paths,
                     const CommitSteps& steps = system_commit_steps());

}  // namespace service
