#include "service/download/chunk_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/thread_pool.hpp>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "mtproto/error.h"
#include "support/program/telegram.h"
#include "support/temp_dir.h"

namespace service {
namespace {

mtproto::SharedBytes chunk_of(const std::string& text) {
  return mtproto::SharedBytes(mtproto::Bytes(text.begin(), text.end()));
}

os::UniqueFd open_for_writing(const std::filesystem::path& path) {
  return os::UniqueFd(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
}

// Writes the chunks as the download does, each started once the one before was seen to end;
// gives the failure's text, if any.
asio::awaitable<std::string> write_all(std::filesystem::path path, std::vector<std::string> texts) {
  ChunkWriter writer(open_for_writing(path), path);
  try {
    for (const std::string& text : texts) {
      co_await writer.wait();
      writer.start(chunk_of(text));
    }
    co_await writer.wait();
    if (writer.take_file().get() < 0) co_return "no file handed back";
  } catch (const mtproto::Error& error) {
    co_return error.joined();
  }
  co_return "";
}

std::uintmax_t size_of(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

std::string read_text(const std::filesystem::path& path) {
  std::string text(size_of(path), '\0');
  const os::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(::read(file.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  return text;
}

TEST(ChunkWriter, ChunksLandInOrderAndWhole) {
  test_support::TempDir dir;
  const auto path = dir / "file.part";
  asio::thread_pool callers(1);
  const std::vector<std::string> texts = {"first ", std::string(600000, 'x'), " last"};
  EXPECT_EQ(test_support::run_on(callers, write_all(path, texts)), "");
  EXPECT_EQ(read_text(path), "first " + std::string(600000, 'x') + " last");
}

// A failed write reaches the caller at the next wait, whether or not more chunks follow, and
// names the file it failed on.
TEST(ChunkWriter, FailedWriteIsReportedAtTheNextWait) {
  asio::thread_pool callers(1);
  for (const std::size_t count : {1, 3}) {
    EXPECT_EQ(test_support::run_on(
                  callers, write_all("/dev/full", std::vector<std::string>(count, "bytes"))),
              "Cannot write file /dev/full: No space left on device");
  }
}

// A download that fails while a chunk is being written drops the writer at once. The write
// keeps the file open until it ends: closing it under the write would let the write land in
// whatever the descriptor's number is given to next.
TEST(ChunkWriter, RunningWriteKeepsItsFileAfterTheWriterIsGone) {
  test_support::TempDir dir;
  const auto path = dir / "file.part";
  const std::string text(8 << 20, 'y');
  {
    ChunkWriter writer(open_for_writing(path), path);
    writer.start(chunk_of(text));
  }
  const auto other = dir / "other";
  const os::UniqueFd reopened = open_for_writing(other);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (size_of(path) < text.size() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(size_of(path), text.size());
  EXPECT_EQ(size_of(other), 0u);
}

}  // namespace
}  // namespace service
