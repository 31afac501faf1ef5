#pragma once

#include <filesystem>

#include "os/unique_fd.h"

// The only way the program creates state files and directories: private modes,
// and never through a symbolic link, even one swapped in between a check and an open.
namespace config {

enum class FileCreation {
  OpenOrCreate,  // open an existing file or create a missing one
  CreateNew,     // create the file; fail when something exists there
};

// Opens a state file read-write (never truncated), created with mode 0600 when
// missing, and forces mode 0600 on it. Throws mtproto::Error.
os::UniqueFd open_private_file(const std::filesystem::path& path, FileCreation creation);

// Creates a state directory with any missing parents and forces mode 0700 on it.
// An existing directory that is shared (writable by others, sticky) or belongs to
// another user is refused and left as it is. Throws mtproto::Error.
void ensure_private_dir(const std::filesystem::path& path);

}  // namespace config
