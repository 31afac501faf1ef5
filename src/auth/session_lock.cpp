#include "auth/session_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <system_error>

#include "config/private_files.h"
#include "mtproto/error.h"

namespace auth {

namespace {

constexpr const char* kSessionInUse =
    "This Telegram session is already in use. Stop the other vintorak CLI/MCP process, or use a "
    "separate --data-dir and login";

}  // namespace

config::UniqueFd acquire_session_lock(const std::filesystem::path& data_dir) {
  config::UniqueFd file =
      config::open_private_file(data_dir / "session.lock", config::FileCreation::OpenOrCreate);
  int result = 0;
  do {
    result = ::flock(file.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const std::error_code cause(errno, std::system_category());
    throw mtproto::Error(cause.message()).with_context(kSessionInUse);
  }
  return file;
}

}  // namespace auth
