#include "auth/password_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>

#include "mtproto/error.h"
#include "os/errors.h"
#include "os/io.h"
#include "os/unique_fd.h"

namespace auth {

namespace {

// The signals that end the process while someone sits at the prompt, unless it ignores them.
// Their handler puts the terminal back the way it was and lets the signal take its default
// course.
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set only while echo is off, and read by the signal handler; the settings are written before
// the descriptor is published.
std::atomic<int> echo_off_fd{-1};
struct termios saved_settings {};

void restore_and_resignal(int signal_number) {
  const int fd = echo_off_fd.load();
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &saved_settings);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Echo off from construction to destruction, with the ending signals watched meanwhile.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    struct termios settings {};
    if (::tcgetattr(fd_, &settings) != 0) throw os::os_error(errno);
    saved_settings = settings;
    echo_off_fd.store(fd_);
    struct sigaction action {};
    action.sa_handler = restore_and_resignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
      // One the process ignores (SIGHUP under nohup) stays ignored.
      if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
    }
    // The line feed that ends the password still shows, so the next output starts on a line
    // of its own.
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    settings.c_lflag |= ECHONL;
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0) {
      const int error = errno;
      restore();
      throw os::os_error(error);
    }
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  ~EchoOff() { restore(); }

 private:
  void restore() {
    ::tcsetattr(fd_, TCSANOW, &saved_settings);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
    echo_off_fd.store(-1);
  }

  int fd_;
  std::array<struct sigaction, kEndingSignals.size()> previous_{};
};

void write_prompt(int fd, std::string_view prompt) {
  if (const std::error_code error = os::write_all(fd, prompt)) throw os::os_error(error);
}

// One byte at a time, so nothing after the line is taken from the terminal and no copy of the
// password is left in a buffer of its own.
mtproto::crypto::SecureBytes read_line(int fd) {
  mtproto::crypto::SecureBytes line;
  line.reserve(128);
  while (true) {
    std::uint8_t byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw os::os_error(errno);
    }
    if (got == 0) {
      if (line.empty()) throw mtproto::Error("unexpected end of file");
      break;
    }
    if (byte == '\n') break;
    line.push_back(byte);
    byte = 0;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

mtproto::crypto::SecureBytes prompt_password_on(int tty_fd, std::string_view prompt) {
  const EchoOff echo_off(tty_fd);
  write_prompt(tty_fd, prompt);
  return read_line(tty_fd);
}

mtproto::crypto::SecureBytes prompt_password(std::string_view prompt) {
  const os::UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  // Agent hosts run the program without a terminal: the person must then log in from one.
  if (!tty.valid()) {
    throw os::os_error(errno).with_context(
        "This account has a two-step verification password; run `vintorak login` in a terminal "
        "to type it");
  }
  return prompt_password_on(tty.get(), prompt);
}

}  // namespace auth
