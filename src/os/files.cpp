#include "os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "os/errors.h"
#include "os/io.h"
#include "os/unique_fd.h"

namespace os {

std::optional<FileStatus> status_without_following(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return FileStatus{S_ISREG(status.st_mode), static_cast<std::uint64_t>(status.st_size)};
}

void remove_file_if_present(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw os_error(errno);
}

void write_file(int fd, mtproto::ByteView bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const std::error_code failure = write_all(fd, text)) throw os_error(failure);
}

void sync_file(int fd) {
  if (retry_interrupted([&] { return ::fsync(fd); }) != 0) throw os_error(errno);
}

void rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw os_error(errno);
}

void sync_directory(const std::filesystem::path& path) {
  const UniqueFd directory(retry_interrupted(
      [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
  if (!directory.valid()) throw os_error(errno);
  sync_file(directory.get());
}

}  // namespace os
