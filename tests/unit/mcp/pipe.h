#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace mcp::testing {

// A pipe whose ends are closed with it, or one by one with close_end().
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  void close_end(int which) {
    ::close(fds[which]);
    fds[which] = -1;
  }

  int fds[2] = {-1, -1};
};

}  // namespace mcp::testing
