#include "tui/terminal/stty.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "mtproto/error.h"
#include "tui/terminal/terminal.h"

namespace tui::terminal {
namespace {

namespace fs = std::filesystem;

class SttyLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vintorak-stty-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // A directory holding an executable file named stty.
  std::string directory_with_stty(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::create_directories(dir);
    std::ofstream(dir / "stty") << "#!/bin/sh\n";
    fs::permissions(dir / "stty", fs::perms::owner_all);
    return dir.string();
  }

  fs::path root_;
};

TEST_F(SttyLocation, PrefersTheFixedPathWhenItIsARegularFile) {
  const std::string dir = directory_with_stty("bin");
  EXPECT_EQ(locate_stty(dir + "/stty", directory_with_stty("other")), dir + "/stty");
}

TEST_F(SttyLocation, SearchesThePathWhenTheFixedPathIsMissingOrADirectory) {
  const std::string dir = directory_with_stty("usr-bin");
  fs::create_directories(root_ / "stty-dir");
  const std::string path = "/nonexistent:" + dir;
  EXPECT_EQ(locate_stty((root_ / "missing").string(), path), dir + "/stty");
  EXPECT_EQ(locate_stty((root_ / "stty-dir").string(), path), dir + "/stty");
}

TEST_F(SttyLocation, SkipsRelativeAndEmptyEntriesAndNonExecutables) {
  const std::string planted = directory_with_stty("planted");
  const std::string not_executable = directory_with_stty("plain");
  fs::permissions(not_executable + "/stty", fs::perms::owner_read);
  const std::string good = directory_with_stty("good");
  const std::string missing = (root_ / "missing").string();

  // The relative entries would name the planted program, run from there.
  const fs::path previous_directory = fs::current_path();
  fs::current_path(planted);
  EXPECT_EQ(locate_stty(missing, ":.:" + not_executable + ":" + good), good + "/stty");
  EXPECT_EQ(locate_stty(missing, "::."), std::nullopt);
  EXPECT_EQ(locate_stty(missing, ""), std::nullopt);
  fs::current_path(previous_directory);
}

std::string error_text(const std::function<void()>& action) {
  try {
    action();
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "no error";
}

TEST(RunStty, ReportsAProgramThatCannotStart) {
  EXPECT_EQ(error_text([] { run_stty_program("/nonexistent/stty", {"-g"}); }),
            "Cannot run stty: No such file or directory");
}

TEST(RunStty, ReportsAnUnsuccessfulExit) {
  EXPECT_EQ(error_text([] { run_stty_program("/bin/false", {"-g"}); }),
            "stty exited with exit status 1");
  EXPECT_EQ(error_text([] {
              run_stty_program("/bin/sh", {"-c", "kill -9 $$"});
            }),
            "stty exited with signal 9");
}

TEST(RunStty, ReturnsTrimmedOutputWithInvalidUtf8Replaced) {
  EXPECT_EQ(run_stty_program("/bin/sh", {"-c", "printf '  24 80 \\377\\n\\n'; echo noise >&2"}),
            "24 80 \xef\xbf\xbd");
}

TEST(ParseSttySize, ReadsRowsThenColumnsOrFallsBack) {
  const std::vector<std::pair<std::string, Size>> cases = {
      {"50 120", {120, 50}},        {"+50 120", {120, 50}},          {"50\t120 7", {120, 50}},
      {"0 0", kFallbackSize},       {"50 0", kFallbackSize},         {"rows cols", kFallbackSize},
      {"", kFallbackSize},          {"50", kFallbackSize},           {"50 -120", kFallbackSize},
      {"70000 120", kFallbackSize}, {"65535 65535", {65535, 65535}},
  };
  for (const auto& [answer, size] : cases) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(parse_stty_size(answer), size);
  }
}

}  // namespace
}  // namespace tui::terminal
