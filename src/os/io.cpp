#include "os/io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace os {

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return {errno, std::system_category()};
    }
    if (written == 0) return {EIO, std::system_category()};
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code read_all(int fd, std::string& out) {
  char chunk[4096];
  while (true) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      out.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return {};
    } else if (errno != EINTR) {
      return {errno, std::system_category()};
    }
  }
}

StdoutLock::StdoutLock() { ::flockfile(stdout); }

StdoutLock::~StdoutLock() { ::funlockfile(stdout); }

}  // namespace os
