#include "config/private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

mtproto::Error cannot_open(const std::filesystem::path& path, int error_number) {
  return os::os_error(error_number)
      .with_context(fmt::format("Cannot open private file {}", shown(path)));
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

// A directory that was already there is used only when it is the user's own and not shared:
// forcing 0700 on /tmp or on a group's shared folder named by --data-dir or a downloaded .env
// would strip it of its sticky or setgid bit and lock everyone else out of it.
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
  if ((status.st_mode & S_ISGID) != 0) {
    throw mtproto::Error(
        fmt::format("State directory must not be a shared setgid directory: {}", shown(path)));
  }
  if ((status.st_mode & S_IWOTH) != 0) {
    throw mtproto::Error(
        fmt::format("State directory must not be writable by other users: {}", shown(path)));
  }
  if ((status.st_mode & S_IWGRP) != 0) {
    throw mtproto::Error(
        fmt::format("State directory must not be writable by its group: {}", shown(path)));
  }
}

// Whether an existing directory may be made private: it is empty, or it is a data directory
// used before (session.lock is never removed). Anything else, such as the working directory
// given as `--data-dir .`, keeps its mode; the files the program makes in it are private anyway.
bool may_tighten(int directory_fd) {
  const int fd = ::dup(directory_fd);
  if (fd < 0) throw os::os_error(errno);
  DIR* const listing = ::fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(fd);
    throw os::os_error(error);
  }
  bool empty = true;
  bool holds_lock = false;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    empty = false;
    if (name == kSessionLockName) holds_lock = true;
  }
  ::closedir(listing);
  return empty || holds_lock;
}

// The path's components without "." and without the empty ones of repeated or trailing
// slashes: "link/" and "link/." name "link", whose kind is then checked as the last component.
std::vector<std::string> named_components(const std::filesystem::path& path) {
  std::vector<std::string> components;
  for (const auto& component : path.relative_path()) {
    const std::string& name = component.native();
    if (!name.empty() && name != ".") components.push_back(name);
  }
  return components;
}

// Where the parents of a directory really are. SQLite opens the session without following any
// link on its path, so links among the parents are resolved here; once a component is missing,
// the rest is taken as written (those directories are made, not followed), ".." going up.
std::filesystem::path real_location(const std::filesystem::path& start,
                                    const std::vector<std::string>& components) {
  std::filesystem::path location = start;
  bool exists = true;
  for (const std::string& name : components) {
    if (name == "..") {
      location = location.parent_path();
      continue;
    }
    std::filesystem::path next = location / name;
    struct stat status {};
    if (exists && ::lstat(next.c_str(), &status) == 0) {
      if (S_ISLNK(status.st_mode)) {
        char* const resolved = ::realpath(next.c_str(), nullptr);
        // A dangling link is left as it is: creating through it fails as it would.
        if (resolved != nullptr) {
          next = resolved;
          std::free(resolved);
        }
      }
    } else {
      exists = false;
    }
    location = std::move(next);
  }
  return location;
}

}  // namespace

void check_new_private_file(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) throw not_a_regular_file(path);
    throw cannot_open(path, EEXIST);
  }
  if (errno != ENOENT) throw cannot_open(path, errno);
  std::filesystem::path directory = path.parent_path();
  if (directory.empty()) directory = ".";
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    throw cannot_open(path, errno);
  }
}

os::UniqueFd open_private_file(const std::filesystem::path& path, FileCreation creation) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw not_a_regular_file(path);
  }
  // O_NOFOLLOW refuses a symbolic link that appeared since the check above.
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  if (creation == FileCreation::CreateNew) flags |= O_EXCL;
  os::UniqueFd file(::open(path.c_str(), flags, 0600));
  if (!file.valid()) throw cannot_open(path, errno);
  if (::fstat(file.get(), &status) != 0) throw os::os_error(errno);
  if (!S_ISREG(status.st_mode)) throw not_a_regular_file(path);
  force_mode(file.get(), 0600);
  return file;
}

std::filesystem::path ensure_private_dir(const std::filesystem::path& path) {
  // The last named component is never followed; the parents are resolved to where they are.
  std::vector<std::string> components = named_components(path);
  const bool names_a_parent = !components.empty() && components.back() == "..";
  std::string last;
  if (!components.empty() && !names_a_parent) {
    last = components.back();
    components.pop_back();
  }
  const std::filesystem::path start =
      path.is_absolute() ? std::filesystem::path("/") : std::filesystem::canonical(".");
  std::filesystem::path real = real_location(start, components);
  if (!last.empty()) real /= last;

  struct stat status {};
  if (::lstat(real.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
    throw not_a_real_directory(path);
  }
  Made made;
  try {
    made = make_directories(real);
  } catch (const mtproto::Error& error) {
    throw error.with_context(fmt::format("Cannot create directory {}", shown(path)));
  }
  // The mode is changed through a descriptor of the directory itself, so a symbolic
  // link or another file swapped in since the check is never followed or changed.
  os::UniqueFd directory(::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.valid()) {
    if (errno == ENOTDIR || errno == ELOOP) throw not_a_real_directory(path);
    throw os::os_error(errno);
  }
  if (::fstat(directory.get(), &status) != 0) throw os::os_error(errno);
  check_not_shared(status, made, path);
  const bool private_already = (status.st_mode & 07777) == 0700;
  if (!private_already && (made == Made::Created || may_tighten(directory.get()))) {
    force_mode(directory.get(), 0700);
  }
  return real;
}

}  // namespace config
