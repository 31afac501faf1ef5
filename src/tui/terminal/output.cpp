#include "tui/terminal/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "os/errors.h"
#include "os/io.h"
#include "tui/terminal/saved.h"

namespace tui::terminal {
namespace {

[[noreturn]] void fail(std::error_code error) {
  throw os::os_error(error).with_context("Cannot write to the terminal");
}

}  // namespace

void write_terminal(std::string_view bytes) {
  const os::StdoutLock lock;
  // Anything still buffered by stdio goes first, so the order on the screen is
  // the order of the writes.
  if (std::fflush(stdout) != 0) fail({errno, std::system_category()});
  if (const std::error_code error = os::write_all(STDOUT_FILENO, bytes)) fail(error);
}

bool write_frame(std::string_view bytes) {
  const os::StdoutLock lock;
  {
    SavedSettings& saved = saved_settings();
    const std::lock_guard state(saved.mutex);
    if (!saved.value) return false;
  }
  // The standard-output lock is recursive, so write_terminal takes it again.
  write_terminal(bytes);
  return true;
}

}  // namespace tui::terminal
