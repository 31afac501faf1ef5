#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A private temporary directory with an empty session file, and the Debian
// sqlite3 shell as an independent reader and writer of the same file.
namespace mtproto::store::testing {

class SessionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "store_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ / "telegram.session";
    create_empty(path_);
  }

  void TearDown() override { std::filesystem::remove_all(dir_); }

  static void create_empty(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }

  // Runs `script` with the sqlite3 shell on `path` and returns what it prints
  // (list mode, "|" between columns, one line per row).
  std::string sqlite3(const std::string& script) const { return sqlite3_on(path_, script); }

  std::string sqlite3_on(const std::filesystem::path& path, const std::string& script) const {
    const auto script_path = dir_ / "script.sql";
    std::ofstream(script_path) << script;
    const std::string command =
        "sqlite3 -batch -bail '" + path.string() + "' < '" + script_path.string() + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    std::array<char, 4096> buffer;
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    pclose(pipe);
    return output;
  }

  std::filesystem::path dir_;
  std::filesystem::path path_;
};

}  // namespace mtproto::store::testing
