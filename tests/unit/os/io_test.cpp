#include "os/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "os/unique_fd.h"

namespace os {
namespace {

struct Pipe {
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end = UniqueFd(fds[0]);
    write_end = UniqueFd(fds[1]);
  }
  UniqueFd read_end;
  UniqueFd write_end;
};

TEST(WholeTransfers, MoreThanAPipeHoldsArrivesWhole) {
  Pipe pipe;
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
  std::string received;
  std::error_code read_error;
  std::thread reader([&] { read_error = read_all(pipe.read_end.get(), received); });
  EXPECT_FALSE(write_all(pipe.write_end.get(), sent));
  pipe.write_end.reset();
  reader.join();
  EXPECT_FALSE(read_error);
  EXPECT_EQ(received, sent);
}

TEST(WholeTransfers, FailuresAreReturnedNotThrown) {
  // Writing to a pipe nobody reads fails with EPIPE once SIGPIPE no longer ends the process.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  pipe.read_end.reset();
  EXPECT_EQ(write_all(pipe.write_end.get(), "lost"), std::errc::broken_pipe);
  std::signal(SIGPIPE, previous);

  std::string kept = "kept";
  EXPECT_EQ(read_all(-1, kept), std::errc::bad_file_descriptor);
  EXPECT_EQ(kept, "kept");
}

}  // namespace
}  // namespace os
