#include "service/download/cache_commit.h"

#include <fmt/format.h>

#include <utility>

#include "mtproto/error.h"
#include "os/files.h"

namespace service {

CommitSteps system_commit_steps() {
  return CommitSteps{os::sync_file, os::rename_file, os::sync_directory,
                     os::remove_file_if_present};
}

void commit_to_cache(os::UniqueFd partial, const CachePaths& paths, const CommitSteps& steps) {
  try {
    steps.sync_file(partial.get());
  } catch (const mtproto::Error& error) {
    throw error.with_context(fmt::format("Cannot sync file {}", shown(paths.partial)));
  }
  partial.reset();
  try {
    steps.rename_file(paths.partial, paths.file);
  } catch (const mtproto::Error& error) {
    throw error.with_context(
        fmt::format("Cannot rename {} to {}", shown(paths.partial), shown(paths.file)));
  }
  try {
    steps.sync_directory(paths.directory);
  } catch (const mtproto::Error& error) {
    try {
      steps.remove_file(paths.file);
    } catch (const mtproto::Error& removal) {
      throw removal.with_context(fmt::format(
          "Cannot remove file {} after its directory failed to sync", shown(paths.file)));
    }
    throw error.with_context(fmt::format("Cannot sync directory {}", shown(paths.directory)));
  }
}

}  // namespace service
