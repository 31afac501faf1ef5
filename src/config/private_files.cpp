#include "config/private_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "mtproto/error.h"
#include "mtproto/utf8.h"
#include "os/errors.h"

namespace config {

namespace {

std::string shown(const std::filesystem::path& path) {
  return mtproto::utf8::repair(path.native());
}

mtproto::Error not_a_regular_file(const std::filesystem::path& path) {
  return mtproto::Error(fmt::format("State file must be a regular file: {}", shown(path)));
}

mtproto::Error not_a_real_directory(const std::filesystem::path& path) {
  return mtproto::Error(fmt::format("State directory must be a real directory: {}", shown(path)));
}

void force_mode(int fd, mode_t mode) {
  if (os::retry_interrupted([&] { return ::fchmod(fd, mode); }) != 0) throw os::os_error(errno);
}

enum class Made { Created, Existed };

// mkdir -p: the parents only when the directory itself cannot be made.
Made make_directories(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return Made::Created;
  if (errno == EEXIST) return Made::Existed;
  const int error = errno;
  const std::filesystem::path parent = path.parent_path();
  if (error != ENOENT || parent.empty() || parent == path) throw os::os_error(error);
  make_directories(parent);
  if (::mkdir(path.c_str(), 0777) == 0) return Made::Created;
  if (errno == EEXIST) return Made::Existed;
  throw os::os_error(errno);
}

// A directory that was already there is taken over only when it is the user's own
// and not shared: forcing 0700 on /tmp or on a shared project folder named by
// --data-dir or a downloaded .env would strip it of its sticky bit and lock
// everyone else out of it.
void check_not_shared(const struct stat& status, Made made, const std::filesystem::path& path) {
  if (status.st_uid != ::geteuid()) {
    throw mtproto::Error(
        fmt::format("State directory must belong to the current user: {}", shown(path)));
  }
  if (made == Made::Created) return;
  if ((status.st_mode & S_ISVTX) != 0) {
    throw mtproto::Error(
        fmt::format("State directory must not be a shared sticky directory: {}", shown(path)));
  }
  if ((status.st_mode & S_IWOTH) != 0) {
    throw mtproto::Error(
        fmt::format("State directory must not be writable by other users: {}", shown(path)));
  }
}

}  // namespace

os::UniqueFd open_private_file(const std::filesystem::path& path, FileCreation creation) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw not_a_regular_file(path);
  }
  // O_NOFOLLOW refuses a symbolic link that appeared since the check above.
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  if (creation == FileCreation::CreateNew) flags |= O_EXCL;
  os::UniqueFd file(::open(path.c_str(), flags, 0600));
  if (!file.valid()) {
    throw os::os_error(errno).with_context(fmt::format("Cannot open private file {}", shown(path)));
  }
  if (::fstat(file.get(), &status) != 0) throw os::os_error(errno);
  if (!S_ISREG(status.st_mode)) throw not_a_regular_file(path);
  force_mode(file.get(), 0600);
  return file;
}

void ensure_private_dir(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
    throw not_a_real_directory(path);
  }
  Made made;
  try {
    made = make_directories(path);
  } catch (const mtproto::Error& error) {
    throw error.with_context(fmt::format("Cannot create directory {}", shown(path)));
  }
  // The mode is changed through a descriptor of the directory itself, so a symbolic
  // link or another file swapped in since the check is never followed or changed.
  os::UniqueFd directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.valid()) {
    if (errno == ENOTDIR || errno == ELOOP) throw not_a_real_directory(path);
    throw os::os_error(errno);
  }
  if (::fstat(directory.get(), &status) != 0) throw os::os_error(errno);
  check_not_shared(status, made, path);
  force_mode(directory.get(), 0700);
}

}  // namespace config
