#include "auth/password_prompt.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "mtproto/error.h"

namespace auth {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kPrompt = "Password: ";

// A pseudo-terminal: the program sees `terminal`, the test types and reads on `keyboard`.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    EXPECT_EQ(::openpty(&keyboard_, &terminal_, nullptr, nullptr, nullptr), 0);
    ::fcntl(keyboard_, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
  }
  ~PseudoTerminal() {
    ::close(keyboard_);
    ::close(terminal_);
  }
  int terminal() const { return terminal_; }

  void type(std::string_view keys) const {
    ASSERT_EQ(::write(keyboard_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // What the terminal has shown so far, waiting up to `patience_ms` for `until` to appear.
  std::string screen_until(std::string_view until, int patience_ms = 5000) {
    while (screen_.find(until) == std::string::npos) {
      pollfd ready{keyboard_, POLLIN, 0};
      if (::poll(&ready, 1, patience_ms) <= 0) break;
      char buffer[256];
      const ssize_t got = ::read(keyboard_, buffer, sizeof buffer);
      if (got <= 0) break;
      screen_.append(buffer, static_cast<std::size_t>(got));
    }
    return screen_;
  }
  bool echo_on() const {
    struct termios settings {};
    EXPECT_EQ(::tcgetattr(terminal_, &settings), 0);
    return (settings.c_lflag & ECHO) != 0;
  }

 private:
  int keyboard_ = -1;
  int terminal_ = -1;
  std::string screen_;
};

std::string text_of(const mtproto::crypto::SecureBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(PasswordPrompt, ReadsOneLineWithoutEchoAndTurnsEchoBackOn) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"hunter2\n", "hunter2"},
      {"pass word\n", "pass word"},
      {"\n", ""},
      {"пароль\n", "пароль"},
  };
  for (const auto& [typed, expected] : cases) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.echo_on());
    auto answer = std::async(std::launch::async, [&pty] {
      return text_of(prompt_password_on(pty.terminal(), kPrompt));
    });
    // Keys are typed only once the prompt shows, as a person would.
    ASSERT_THAT(pty.screen_until(kPrompt), HasSubstr(kPrompt));
    EXPECT_FALSE(pty.echo_on());
    pty.type(typed);
    EXPECT_EQ(answer.get(), expected);
    EXPECT_TRUE(pty.echo_on());
    const std::string screen = pty.screen_until("\n");
    EXPECT_EQ(screen, std::string(kPrompt) + "\r\n") << typed;
  }
}

TEST(PasswordPrompt, EndOfInputIsAnErrorAndEchoComesBack) {
  PseudoTerminal pty;
  auto answer = std::async(std::launch::async,
                           [&pty] { return prompt_password_on(pty.terminal(), kPrompt); });
  pty.screen_until(kPrompt);
  pty.type("\x04");  // Ctrl-D on an empty line
  try {
    answer.get();
    FAIL() << "end of input gave a password";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.joined(), "unexpected end of file");
  }
  EXPECT_TRUE(pty.echo_on());
}

TEST(PasswordPrompt, WithoutATerminalItFailsWithTheSystemError) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  EXPECT_THROW(prompt_password_on(fds[0], kPrompt), mtproto::Error);
  ::close(fds[0]);
  ::close(fds[1]);
}

// Forks a child whose controlling terminal is `pty` and whose `signal_number` has `action`; it
// prompts there and exits with what `verdict` makes of the line it read, or 3 when the prompt
// failed. Returns the child's process ID.
template <class Verdict>
pid_t prompt_in_child(const PseudoTerminal& pty, int signal_number, sighandler_t action,
                      Verdict verdict) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::ioctl(pty.terminal(), TIOCSCTTY, 0);
    ::signal(signal_number, action);
    try {
      ::_exit(verdict(text_of(prompt_password_on(pty.terminal(), kPrompt))));
    } catch (...) {
    }
    ::_exit(3);
  }
  return child;
}

// Ctrl-C at the prompt ends the process as the signal would, and the terminal is left with
// echo on. The prompt runs in a child whose controlling terminal is the pseudo-terminal, so
// the key reaches it as SIGINT through the terminal itself.
TEST(PasswordPrompt, CtrlCEndsTheProcessWithEchoRestored) {
  PseudoTerminal pty;
  const pid_t child = prompt_in_child(pty, SIGINT, SIG_DFL, [](const std::string&) { return 3; });
  ASSERT_GE(child, 0);
  ASSERT_THAT(pty.screen_until(kPrompt), HasSubstr(kPrompt));
  EXPECT_FALSE(pty.echo_on());
  pty.type("secr\x03");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(pty.echo_on());
  EXPECT_THAT(pty.screen_until("secr", 200), Not(HasSubstr("secr")));
}

// A signal the process ignores (SIGHUP under nohup, SIGINT for a script's background job) leaves
// the prompt waiting for its line, and stays ignored afterwards.
TEST(PasswordPrompt, SignalsTheProcessIgnoresLeaveThePromptWaiting) {
  for (const int ignored : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    PseudoTerminal pty;
    const pid_t child = prompt_in_child(pty, ignored, SIG_IGN, [ignored](const std::string& line) {
      struct sigaction after {};
      ::sigaction(ignored, nullptr, &after);
      return line == "pw" && after.sa_handler == SIG_IGN ? 0 : 4;
    });
    ASSERT_GE(child, 0);
    ASSERT_THAT(pty.screen_until(kPrompt), HasSubstr(kPrompt));
    ASSERT_EQ(::kill(child, ignored), 0);
    pty.type("pw\n");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "signal " << ignored << ": status " << status;
  }
}

}  // namespace
}  // namespace auth
