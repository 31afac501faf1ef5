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

// Fails, creating nothing, with the error open_private_file(path, CreateNew) would give when
// something exists at `path` or its directory is missing or may not be written to: a file that
// will be created later is refused before the work that leads there. Throws mtproto::Error.
void check_new_private_file(const std::filesystem::path& path);

// The lock file of a data directory. It is never removed, so it marks a data directory that
// the program has used.
inline constexpr const char* kSessionLockName = "session.lock";

// Creates a state directory with any missing parents and forces mode 0700 on it; returns where
// it really is (links among the parents resolved), the path to open files under. Its last
// component must not be a symbolic link, however it is written ("dir/" and "dir/." too).
// An existing directory that is shared (writable by its group or others, sticky, setgid) or
// belongs to another user is refused and left as it is; an existing one of the user's is made
// 0700 only when it is empty or holds session.lock, and otherwise used as it is. Refusals
// come before anything is created. Throws mtproto::Error.
std::filesystem::path ensure_private_dir(const std::filesystem::path& path);

}  // namespace config
