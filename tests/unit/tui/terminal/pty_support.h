#pragma once

// Runs a piece of code in a child process whose standard input, output and
// error are a fresh pseudo-terminal, and collects what it wrote to the
// terminal, what it reported on a side channel, and how it ended.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace tui::terminal::testing {

struct PtyRun {
  std::string screen;  // every byte the child wrote to the terminal
  std::string report;  // what the child wrote to its report descriptor
  int status = 0;      // as from waitpid
  bool timed_out = false;
};

// body runs in the child with the descriptor to report on; its return value
// is the child's exit status.
inline PtyRun run_in_pty(const std::function<int(int report_fd)>& body) {
  PtyRun run;
  int report_pipe[2];
  if (::pipe2(report_pipe, O_CLOEXEC) != 0) return run;
  struct winsize window {};
  window.ws_row = 30;
  window.ws_col = 100;
  int master = -1;
  // The child would flush our buffered output onto its terminal.
  std::fflush(nullptr);
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &window);
  if (pid == 0) {
    ::close(report_pipe[0]);
    ::_exit(body(report_pipe[1]));
  }
  ::close(report_pipe[1]);
  if (pid < 0) {
    ::close(report_pipe[0]);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool screen_open = true;
  bool report_open = true;
  while ((screen_open || report_open) && std::chrono::steady_clock::now() < deadline) {
    struct pollfd fds[2] = {{screen_open ? master : -1, POLLIN, 0},
                            {report_open ? report_pipe[0] : -1, POLLIN, 0}};
    if (::poll(fds, 2, 200) < 0 && errno != EINTR) break;
    char chunk[4096];
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(master, chunk, sizeof chunk);
      // Linux answers EIO once the child closed its last descriptor of the terminal.
      if (n > 0) {
        run.screen.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        screen_open = false;
      }
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::read(report_pipe[0], chunk, sizeof chunk);
      if (n > 0) {
        run.report.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        report_open = false;
      }
    }
  }
  if (screen_open || report_open) {
    run.timed_out = true;
    ::kill(pid, SIGKILL);
  }
  ::waitpid(pid, &run.status, 0);
  ::close(master);
  ::close(report_pipe[0]);
  return run;
}

inline void report_line(int fd, const std::string& text) {
  const std::string line = text + "\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
}

}  // namespace tui::terminal::testing
