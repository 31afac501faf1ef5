#pragma once

#include <filesystem>
#include <memory>

#include "os/unique_fd.h"

namespace auth {

// The open `session.lock` of a data directory. The advisory lock lasts while any holder keeps
// the descriptor open: the client itself and its connection-pool task share it.
using SessionLock = std::shared_ptr<const os::UniqueFd>;

// Opens (creating when missing, mode 0600) `session.lock` in `data_dir` and takes an exclusive
// lock on it without waiting. Throws mtproto::Error when the file cannot be opened, or, with the
// operating system's error as cause, when another holder has the lock. The lock is held for as
// long as the returned descriptor stays open.
os::UniqueFd acquire_session_lock(const std::filesystem::path& data_dir);

}  // namespace auth
