#include "tui/terminal/stty.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "mtproto/error.h"
#include "mtproto/utf8.h"
#include "os/errors.h"
#include "os/process.h"
#include "text/trim.h"

namespace tui::terminal {
namespace {

constexpr const char* kRunContext = "Cannot run stty";

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> locate_stty(const std::string& preferred, std::string_view path_list) {
  if (is_regular_file(preferred)) return preferred;
  while (true) {
    const auto colon = path_list.find(':');
    const std::string_view directory = path_list.substr(0, colon);
    if (!directory.empty() && directory.front() == '/') {
      std::string candidate(directory);
      if (candidate.back() != '/') candidate += '/';
      candidate += "stty";
      if (is_regular_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    path_list.remove_prefix(colon + 1);
  }
}

std::optional<std::string> find_stty() {
  const char* path = std::getenv("PATH");
  return locate_stty("/bin/stty", path != nullptr ? path : "/bin:/usr/bin");
}

std::string run_stty(const std::vector<std::string>& args) {
  const std::optional<std::string> program = find_stty();
  if (!program) throw os::os_error(ENOENT).with_context(kRunContext);
  return run_stty_program(*program, args);
}

std::string run_stty_program(const std::string& program, const std::vector<std::string>& args) {
  os::ProgramRun run;
  try {
    run = os::run_program(program, "stty", args);
  } catch (const mtproto::Error& error) {
    throw error.with_context(kRunContext);
  }
  if (!WIFEXITED(run.wait_status) || WEXITSTATUS(run.wait_status) != 0) {
    throw mtproto::Error("stty exited with " + os::describe_wait_status(run.wait_status));
  }
  return std::string(::text::trim_ascii(mtproto::utf8::repair(run.output), " \t\n\r\f\v"));
}

}  // namespace tui::terminal
