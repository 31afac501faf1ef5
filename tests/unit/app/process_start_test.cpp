// What the process sets up for itself before any command runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "app/entry.h"

namespace app {
namespace {

// The process holds the API hash and the auth keys: no core file and no ptrace attach by
// another user may expose them. Run in a child, since it changes the whole process.
TEST(ProcessStart, MakesTheProcessNonDumpable) {
  ASSERT_EQ(::prctl(PR_GET_DUMPABLE), 1);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    std::string name = "vintorak";
    std::string version = "--version";
    char* argv[] = {name.data(), version.data(), nullptr};
    const int status = run_process(2, argv);
    ::_exit(status == 0 && ::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace app
