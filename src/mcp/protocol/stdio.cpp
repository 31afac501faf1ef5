#include "mcp/protocol/stdio.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "mcp/protocol/lines.h"
#include "mtproto/async/notification.h"
#include "os/errors.h"

namespace mcp::protocol {

namespace {

// The descriptors are shared with the peer, who may have made them non-blocking: then a read or
// write that would block waits here until it can go on, rather than counting as a failure.
bool wait_until_ready(int fd, short events) {
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  pollfd ready{fd, events, 0};
  return os::retry_interrupted([&] { return ::poll(&ready, 1, -1); }) >= 0;
}

// Hands the lines over; false once the session has closed its end.
bool hand_over(InputSender& input, std::vector<Line> lines) {
  for (Line& line : lines) {
    InputItem item = std::visit([](auto& value) -> InputItem { return std::move(value); }, line);
    if (!input.send(std::move(item))) return false;
  }
  return true;
}

// Reads until the end of input or a failure, then closes the input. Once the session has closed
// it (Ctrl-C), this thread may still be waiting here when the executor's context is destroyed;
// what it does when its read returns at last then reaches nothing of that context.
void read_until_end(int fd, InputSender input) {
  LineSplitter lines;
  char chunk[65536];
  for (;;) {
    const ssize_t got = os::retry_interrupted([&] { return ::read(fd, chunk, sizeof chunk); });
    if (got < 0 && wait_until_ready(fd, POLLIN)) continue;
    if (got < 0) {
      input.send(
          ReadFailure{os::os_error(errno).with_context("Cannot read standard input").joined()});
      break;
    }
    if (got == 0) {
      hand_over(input, lines.finish());
      break;
    }
    // Blocks while the session has not taken what came before, so reading waits with it.
    if (!hand_over(input, lines.feed(std::string_view(chunk, static_cast<std::size_t>(got))))) {
      return;
    }
  }
  input.close_at_end();
}

// Unlike os::write_all, keeps its place across a write that would block.
bool write_line_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        os::retry_interrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written < 0 && wait_until_ready(fd, POLLOUT)) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

void read_lines(int fd, const Input& input) {
  std::thread(read_until_end, fd, input.sender()).detach();
}

struct DescriptorOutput::State {
  explicit State(const mtproto::async::Notification& written_in) : written(written_in) {}

  // The queue, shared by the writing thread and the session's side.
  std::mutex mutex;
  std::condition_variable queued;
  std::deque<std::string> lines;
  std::size_t queued_bytes = 0;  // of `lines`
  bool writing = false;          // a line has been taken and is being written
  bool failed = false;

  // What the writing thread wakes on the session's side, bound to the executor's context: used
  // only under `wake_mutex`, and emptied by unbind(). Never taken together with `mutex`.
  std::mutex wake_mutex;
  // Woken whenever the queue has run dry.
  std::optional<mtproto::async::Notification> written;
  std::function<void()> shrunk;

  bool idle() const { return lines.empty() && !writing; }

  void wake_shrunk() {
    const std::lock_guard lock(wake_mutex);
    if (shrunk) shrunk();
  }

  void wake_written() {
    const std::lock_guard lock(wake_mutex);
    if (written) written->notify();
  }
};

void DescriptorOutput::write_lines(int fd, const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->queued.wait(lock, [&] { return !state->lines.empty(); });
    std::string line = std::move(state->lines.front());
    state->lines.pop_front();
    state->queued_bytes -= line.size();
    state->writing = true;
    const bool dropped = state->failed;
    lock.unlock();
    state->wake_shrunk();
    bool written = true;
    if (!dropped) {
      line += '\n';
      written = write_line_bytes(fd, line);
    }
    lock.lock();
    state->writing = false;
    if (!written) state->failed = true;
    if (state->idle()) {
      // After the queue's lock: a flush that found the queue busy is woken all the same, as the
      // notification keeps a permit for a wait that has not begun yet.
      lock.unlock();
      state->wake_written();
      lock.lock();
    }
  }
}

DescriptorOutput::DescriptorOutput(int fd, const asio::any_io_executor& executor)
    : written_(executor), state_(std::make_shared<State>(written_)) {
  std::thread(write_lines, fd, state_).detach();
}

DescriptorOutput::~DescriptorOutput() { unbind(); }

void DescriptorOutput::unbind() {
  // Destroyed after the lock is released, on this side.
  std::optional<mtproto::async::Notification> written;
  std::function<void()> shrunk;
  const std::lock_guard lock(state_->wake_mutex);
  written = std::exchange(state_->written, std::nullopt);
  shrunk = std::exchange(state_->shrunk, nullptr);
}

void DescriptorOutput::write_line(std::string line) {
  {
    const std::lock_guard lock(state_->mutex);
    state_->queued_bytes += line.size();
    state_->lines.push_back(std::move(line));
  }
  state_->queued.notify_one();
}

std::size_t DescriptorOutput::backlog() const {
  const std::lock_guard lock(state_->mutex);
  return state_->queued_bytes;
}

void DescriptorOutput::on_backlog_shrunk(std::function<void()> shrunk) {
  const std::lock_guard lock(state_->wake_mutex);
  state_->shrunk = std::move(shrunk);
}

asio::awaitable<void> DescriptorOutput::flush(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    {
      const std::lock_guard lock(state_->mutex);
      if (state_->idle()) co_return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) co_return;
    co_await written_.wait_for(deadline - now);
  }
}

// The output first: should the reading thread fail to start, the output's destructor unbinds it.
DescriptorStream::DescriptorStream(int input_fd, int output_fd,
                                   const asio::any_io_executor& executor)
    : input_(executor), output_(std::make_shared<DescriptorOutput>(output_fd, executor)) {
  read_lines(input_fd, input_);
}

// See stdio.h.
// NOLINTNEXTLINE(bugprone-exception-escape)
DescriptorStream::~DescriptorStream() {
  input_.close();
  output_->unbind();
}

}  // namespace mcp::protocol
