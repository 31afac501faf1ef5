#include "auth/session_lock.h"

#include <sys/file.h>

#include <cerrno>

#include "config/private_files.h"
#include "mtproto/error.h"
#include "os/errors.h"

namespace auth {

namespace {

constexpr const char* kSessionInUse =
    "This Telegram session is already in use. Stop the other vintorak CLI/MCP process, or use a "
    "separate --data-dir and login";

}  // namespace

os::UniqueFd acquire_session_lock(const std::filesystem::path& data_dir) {
  os::UniqueFd file =
      config::open_private_file(data_dir / "session.lock", config::FileCreation::OpenOrCreate);
  if (os::retry_interrupted([&] { return ::flock(file.get(), LOCK_EX | LOCK_NB); }) != 0) {
    throw os::os_error(errno).with_context(kSessionInUse);
  }
  return file;
}

}  // namespace auth
