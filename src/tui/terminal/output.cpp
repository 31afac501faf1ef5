#include "tui/terminal/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mtproto/error.h"

namespace tui::terminal {
namespace {

// The stdio lock of stdout is the process's standard-output lock: holding it
// keeps every other stdio writer out while our bytes go to the descriptor.
class StdoutLock {
 public:
  StdoutLock() { ::flockfile(stdout); }
  StdoutLock(const StdoutLock&) = delete;
  StdoutLock& operator=(const StdoutLock&) = delete;
  ~StdoutLock() { ::funlockfile(stdout); }
};

[[noreturn]] void fail(int error) {
  throw mtproto::Error(std::strerror(error)).with_context("Cannot write to the terminal");
}

}  // namespace

void write_terminal(std::string_view bytes) {
  const StdoutLock lock;
  // Anything still buffered by stdio goes first, so the order on the screen is
  // the order of the writes.
  if (std::fflush(stdout) != 0) fail(errno);
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace tui::terminal
