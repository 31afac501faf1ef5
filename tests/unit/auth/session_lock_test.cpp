#include "auth/session_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "mtproto/error.h"
#include "support/temp_dir.h"

namespace auth {
namespace {

const std::string kInUse =
    "This Telegram session is already in use. Stop the other vintorak CLI/MCP process, or use a "
    "separate --data-dir and login";

std::string error_of(const std::filesystem::path& data_dir) {
  try {
    acquire_session_lock(data_dir);
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "acquired";
}

TEST(SessionLock, CreatesAPrivateEmptyFile) {
  test_support::TempDir dir;
  const mode_t old_mask = ::umask(0);
  const os::UniqueFd lock = acquire_session_lock(dir.path());
  ::umask(old_mask);
  ASSERT_TRUE(lock.valid());
  struct stat status {};
  ASSERT_EQ(::lstat((dir / "session.lock").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_size, 0);
  EXPECT_NE(::fcntl(lock.get(), F_GETFD) & FD_CLOEXEC, 0);
}

// flock belongs to the open file, so a second open in the same process is refused too.
TEST(SessionLock, SecondHolderIsRefusedUntilTheFirstCloses) {
  test_support::TempDir dir;
  {
    const os::UniqueFd first = acquire_session_lock(dir.path());
    EXPECT_EQ(error_of(dir.path()), kInUse + ": Resource temporarily unavailable");
  }
  EXPECT_EQ(error_of(dir.path()), "acquired");
}

TEST(SessionLock, HeldAcrossProcesses) {
  test_support::TempDir dir;
  const os::UniqueFd held = acquire_session_lock(dir.path());
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The inherited descriptor shares the lock; a fresh open in the child does not.
    ::_exit(error_of(dir.path()) == kInUse + ": Resource temporarily unavailable" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SessionLock, SymbolicLinkIsRefused) {
  test_support::TempDir dir;
  std::filesystem::create_symlink(dir / "elsewhere", dir / "session.lock");
  EXPECT_NE(error_of(dir.path()).find("State file must be a regular file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

}  // namespace
}  // namespace auth
