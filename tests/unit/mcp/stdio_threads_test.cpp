// The threads that read standard input and write standard output live until the process exits,
// past the workers' context: a read of stdin may never return. Once the session's side has gone
// and that context is destroyed, what they still do (a read that returns at last, a write that
// ends) must reach nothing of it. A post into it, or a strand of it freed afterwards, would use
// freed memory, which the sanitizer build reports.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "mcp/protocol/stdio.h"
#include "mtproto/async/notification.h"
#include "unit/mcp/pipe.h"

namespace mcp::testing {
namespace {

using namespace std::chrono_literals;

std::set<pid_t> thread_ids() {
  std::set<pid_t> ids;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return ids;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ids.insert(static_cast<pid_t>(std::stol(entry->d_name)));
  }
  ::closedir(tasks);
  return ids;
}

// The id of the one thread that `start` starts.
pid_t started_thread(const std::function<void()>& start) {
  const std::set<pid_t> before = thread_ids();
  start();
  std::set<pid_t> started;
  for (const pid_t id : thread_ids()) {
    if (!before.contains(id)) started.insert(id);
  }
  EXPECT_EQ(started.size(), 1u);
  return started.empty() ? 0 : *started.begin();
}

constexpr long kEnded = -1;
constexpr long kRunning = -2;

// The system call the thread waits in, kRunning while it runs, kEnded once it has ended.
long state_of(pid_t id) {
  std::ifstream file("/proc/self/task/" + std::to_string(id) + "/syscall");
  std::string first;
  if (!(file >> first)) return kEnded;
  if (first == "running") return kRunning;
  return std::stol(first);
}

// Waits until the thread is in `state`; a hang aborts the test binary.
void wait_for_thread(pid_t id, long state) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (state_of(id) != state) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "thread %d did not reach state %ld\n", static_cast<int>(id), state);
      std::abort();
    }
    std::this_thread::sleep_for(1ms);
  }
}

asio::awaitable<void> wait_forever(mtproto::async::Notification woken) {
  for (;;) co_await woken.wait();
}

enum class PeerAct { ClosesItsEnd, WritesALine };

// Ctrl-C closes the input while the reader still waits on stdin; the session ends, the context is
// destroyed, and only then does the peer close stdin or write to it.
TEST(StdioTransport, TheReaderReachesNothingOfTheContextAfterTheInputWasClosed) {
  for (const PeerAct act : {PeerAct::ClosesItsEnd, PeerAct::WritesALine}) {
    Pipe pipe;
    auto context = std::make_unique<asio::io_context>();
    pid_t reader = 0;
    {
      protocol::Input input(context->get_executor());
      // As the session's own: the close wakes a notification on the context.
      mtproto::async::Notification closed(context->get_executor());
      input.on_close([closed]() mutable { closed.notify(); });
      reader = started_thread([&] { protocol::read_lines(pipe.fds[0], input); });
      input.close();
    }
    context.reset();
    if (act == PeerAct::ClosesItsEnd) {
      pipe.close_end(1);
    } else {
      ASSERT_EQ(::write(pipe.fds[1], "ping\n", 5), 5);
    }
    wait_for_thread(reader, kEnded);
  }
}

enum class Waiting { ForRoom, ForTheFlush };

// The drain's deadline passes while a line is still being written to a peer that reads slowly;
// the session ends with a task still waiting (for room in the backlog, or a flush), the context is
// destroyed with it, and only then does the peer read on.
TEST(StdioTransport, TheWriterReachesNothingOfTheContextAfterTheSessionsSideHasGone) {
  std::signal(SIGPIPE, SIG_IGN);
  for (const Waiting waiting : {Waiting::ForRoom, Waiting::ForTheFlush}) {
    Pipe pipe;
    auto context = std::make_unique<asio::io_context>();
    const std::string first(std::size_t{1} << 20, 'a');  // more than a pipe holds
    pid_t writer = 0;
    {
      mtproto::async::Notification room(context->get_executor());
      auto armed = std::make_shared<std::atomic<bool>>(false);
      std::shared_ptr<protocol::DescriptorOutput> output;
      writer = started_thread([&] {
        output = std::make_shared<protocol::DescriptorOutput>(pipe.fds[1], context->get_executor());
      });
      output->on_backlog_shrunk([room, armed]() mutable {
        if (*armed) room.notify();
      });
      output->write_line(first);
      output->write_line("second");
      // The first line is being written, held up by the full pipe.
      wait_for_thread(writer, SYS_write);
      if (waiting == Waiting::ForRoom) {
        asio::co_spawn(*context, wait_forever(room), asio::detached);
        *armed = true;
      } else {
        asio::co_spawn(*context, output->flush(std::chrono::steady_clock::now() + 1h),
                       asio::detached);
      }
      // Until every task waits.
      context->poll();
    }
    context.reset();

    std::string received;
    char buffer[65536];
    while (received.size() < first.size() + 8) {
      const ssize_t got = ::read(pipe.fds[0], buffer, sizeof buffer);
      ASSERT_GT(got, 0);
      received.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(received, first + "\nsecond\n");
    // Back to waiting for lines, past whatever it does once the queue has run dry.
    wait_for_thread(writer, SYS_futex);
  }
}

}  // namespace
}  // namespace mcp::testing
