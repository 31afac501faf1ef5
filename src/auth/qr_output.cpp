#include "auth/qr_output.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "auth/login_output.h"
#include "auth/qr_code.h"
#include "config/private_files.h"
#include "mtproto/error.h"
#include "mtproto/utf8.h"
#include "os/errors.h"
#include "os/io.h"

namespace auth {

namespace {

// Replaces the whole content, so a shorter code never leaves the tail of a longer one.
void rewrite_file(int fd, std::string_view content) {
  if (::lseek(fd, 0, SEEK_SET) < 0) throw os::os_error(errno);
  if (os::retry_interrupted([&] { return ::ftruncate(fd, 0); }) != 0) throw os::os_error(errno);
  if (const std::error_code error = os::write_all(fd, content)) throw os::os_error(error);
}

}  // namespace

QrOutput::QrOutput(std::optional<std::filesystem::path> svg_path, os::UniqueFd svg_file,
                   int terminal_fd)
    : svg_path_(std::move(svg_path)), svg_file_(std::move(svg_file)), terminal_fd_(terminal_fd) {}

QrOutput QrOutput::create(std::optional<std::filesystem::path> svg_path, int terminal_fd) {
  os::UniqueFd file;
  if (svg_path) file = config::open_private_file(*svg_path, config::FileCreation::CreateNew);
  return QrOutput(std::move(svg_path), std::move(file), terminal_fd);
}

QrOutput& QrOutput::operator=(QrOutput&& other) noexcept {
  if (this != &other) {
    remove_file();
    svg_path_ = std::move(other.svg_path_);
    svg_file_ = std::move(other.svg_file_);
    terminal_fd_ = other.terminal_fd_;
  }
  return *this;
}

QrOutput::~QrOutput() { remove_file(); }

void QrOutput::remove_file() {
  if (!svg_file_.valid()) return;
  // Whatever sits at the path now is removed only when it is still our file: someone may have
  // moved it away and put a file of their own there.
  struct stat ours {};
  struct stat there {};
  if (::fstat(svg_file_.get(), &ours) == 0 && svg_path_ &&
      ::lstat(svg_path_->c_str(), &there) == 0 && ours.st_dev == there.st_dev &&
      ours.st_ino == there.st_ino) {
    ::unlink(svg_path_->c_str());
  }
  svg_file_.reset();
  svg_path_.reset();
}

void QrOutput::render(mtproto::ByteView token) const {
  std::optional<QrModules> modules;
  try {
    modules.emplace(encode_qr(qr_login_url(token)));
  } catch (const mtproto::Error& error) {
    throw error.with_context("Cannot generate Telegram QR code");
  }
  write_login_text(terminal_fd_, qr_terminal_block(*modules, ::isatty(terminal_fd_) == 1));
  if (!svg_file_.valid()) return;
  rewrite_file(svg_file_.get(), render_qr_svg(*modules));
  write_login_text(terminal_fd_, fmt::format("QR SVG: {} (refreshes; removed when login ends)\n",
                                             mtproto::utf8::repair(svg_path_->native())));
}

}  // namespace auth
