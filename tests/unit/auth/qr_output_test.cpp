#include "auth/qr_output.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "auth/qr_code.h"
#include "mtproto/error.h"
#include "support/temp_dir.h"

namespace auth {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Standard error stand-in: a pipe, which is no terminal, so the drawing comes without colours.
class TerminalPipe {
 public:
  TerminalPipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    read_end_ = fds[0];
    write_end_ = fds[1];
  }
  ~TerminalPipe() {
    ::close(read_end_);
    ::close(write_end_);
  }
  int fd() const { return write_end_; }
  std::string drain() const {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(read_end_, buffer, sizeof buffer)) > 0) text.append(buffer, got);
    return text;
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

std::string expected_svg(const std::vector<std::uint8_t>& token) {
  return render_qr_svg(encode_qr(qr_login_url(token)));
}

TEST(QrOutput, WithoutAFileDrawsOnTheTerminalOnly) {
  test_support::TempDir dir;
  TerminalPipe terminal;
  const QrOutput output = QrOutput::create(std::nullopt, terminal.fd());
  const std::vector<std::uint8_t> token(32, 7);
  output.render(token);
  EXPECT_EQ(terminal.drain(), qr_terminal_block(encode_qr(qr_login_url(token)), false));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(QrOutput, FileIsPrivateHoldsOnlyTheLatestCodeAndIsGoneAtTheEnd) {
  test_support::TempDir dir;
  TerminalPipe terminal;
  const std::filesystem::path path = dir / "login.svg";
  const std::vector<std::uint8_t> long_token(100, 1);
  const std::vector<std::uint8_t> short_token(4, 2);
  {
    const QrOutput output = QrOutput::create(path, terminal.fd());
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file(path), "");

    output.render(long_token);
    EXPECT_EQ(read_file(path), expected_svg(long_token));
    // A smaller code leaves no tail of the larger one.
    output.render(short_token);
    EXPECT_EQ(read_file(path), expected_svg(short_token));

    const std::string said = terminal.drain();
    const std::string notice =
        "QR SVG: " + path.string() + " (refreshes; removed when login ends)\n";
    EXPECT_THAT(said,
                EndsWith(qr_terminal_block(encode_qr(qr_login_url(short_token)), false) + notice));
    EXPECT_THAT(said,
                StartsWith(qr_terminal_block(encode_qr(qr_login_url(long_token)), false) + notice));
    EXPECT_THAT(said, Not(HasSubstr("\x1b[")));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(QrOutput, ExistingPathIsRefusedAndLeftAsItWas) {
  test_support::TempDir dir;
  const std::filesystem::path path = dir / "login.svg";
  std::ofstream(path) << "mine";
  EXPECT_THROW(QrOutput::create(path), mtproto::Error);
  EXPECT_EQ(read_file(path), "mine");
}

TEST(QrOutput, SymbolicLinkIsRefusedAndItsTargetNeverCreated) {
  test_support::TempDir dir;
  const std::filesystem::path path = dir / "login.svg";
  std::filesystem::create_symlink(dir / "elsewhere.svg", path);
  EXPECT_THROW(QrOutput::create(path), mtproto::Error);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.svg"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
}

TEST(QrOutput, AFileSomeoneElsePutInItsPlaceIsNotRemoved) {
  test_support::TempDir dir;
  TerminalPipe terminal;
  const std::filesystem::path path = dir / "login.svg";
  {
    const QrOutput output = QrOutput::create(path, terminal.fd());
    std::filesystem::rename(path, dir / "moved.svg");
    std::ofstream(path) << "theirs";
  }
  EXPECT_EQ(read_file(path), "theirs");
}

TEST(QrOutput, RemovingEarlyLeavesTheTerminalDrawing) {
  test_support::TempDir dir;
  TerminalPipe terminal;
  const std::filesystem::path path = dir / "login.svg";
  QrOutput output = QrOutput::create(path, terminal.fd());
  output.remove_file();
  EXPECT_FALSE(std::filesystem::exists(path));
  const std::vector<std::uint8_t> token(8, 3);
  output.render(token);
  EXPECT_THAT(terminal.drain(), Not(HasSubstr("QR SVG:")));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace auth
