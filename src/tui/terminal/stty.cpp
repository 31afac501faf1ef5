#include "tui/terminal/stty.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mtproto/error.h"
#include "mtproto/utf8.h"
#include "text/trim.h"

extern char** environ;

namespace tui::terminal {
namespace {

constexpr const char* kRunContext = "Cannot run stty";

[[noreturn]] void fail_to_run(int error) {
  throw mtproto::Error(std::strerror(error)).with_context(kRunContext);
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::string read_all(int fd) {
  std::string output;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      output.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return output;
    }
  }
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
  if (!program) fail_to_run(ENOENT);
  return run_stty_program(*program, args);
}

std::string run_stty_program(const std::string& program, const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) fail_to_run(errno);
  Descriptor read_end(pipe_fds[0]);
  Descriptor write_end(pipe_fds[1]);
  Descriptor null_device(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (null_device.get() < 0) fail_to_run(errno);

  SpawnActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), null_device.get(), STDERR_FILENO);
  // The child starts with no signal blocked, whatever the calling thread blocks.
  SpawnAttributes attributes;
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(attributes.get(), &no_signals);
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  std::string name = "stty";
  argv.push_back(name.data());
  std::vector<std::string> arguments = args;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  write_end.reset();
  null_device.reset();
  if (spawned != 0) fail_to_run(spawned);

  const std::string output = read_all(read_end.get());
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail_to_run(errno);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw mtproto::Error("stty exited with " + describe_status(status));
  }
  return std::string(::text::trim_ascii(mtproto::utf8::repair(output), " \t\n\r\f\v"));
}

}  // namespace tui::terminal
