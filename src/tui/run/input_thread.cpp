#include "tui/run/input_thread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace tui {

struct InputThread::Shared {
  explicit Shared(int fd) : stop_fd(fd) {}
  ~Shared() { ::close(stop_fd); }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // Readable once the thread is to stop.
  const int stop_fd;
  std::mutex mutex;
  std::condition_variable left;
  bool finished = false;
};

namespace {

constexpr std::size_t kChunkBytes = 8192;

void input_thread_main(InputChannel sender, std::shared_ptr<InputThread::Shared> shared) {
  ::pthread_setname_np(::pthread_self(), kInputThreadName);
  {
    // Dropped before the loop hears that the thread has left: the loop's side
    // of the channel may be gone soon after.
    InputChannel channel = std::move(sender);
    read_input(channel, shared->stop_fd);
    // The loop sees the end of input once the channel is closed.
    channel.close();
  }
  const std::lock_guard lock(shared->mutex);
  shared->finished = true;
  shared->left.notify_all();
}

}  // namespace

void read_input(InputChannel& sender, int stop_fd) {
  std::array<std::uint8_t, kChunkBytes> buffer;
  for (;;) {
    std::array<pollfd, 2> watched{{{STDIN_FILENO, POLLIN, 0}, {stop_fd, POLLIN, 0}}};
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    if (watched[0].revents == 0) continue;
    const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    if (!sender.send(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n))) return;
  }
}

InputThread InputThread::start(InputChannel sender) {
  const int stop_fd = ::eventfd(0, EFD_CLOEXEC);
  if (stop_fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  auto shared = std::make_shared<Shared>(stop_fd);
  std::thread(input_thread_main, std::move(sender), shared).detach();
  return InputThread(std::move(shared));
}

InputThread::~InputThread() { stop(); }

void InputThread::stop(std::chrono::milliseconds patience) {
  if (!shared_) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(shared_->stop_fd, &one, sizeof one);
  std::unique_lock lock(shared_->mutex);
  shared_->left.wait_for(lock, patience, [&] { return shared_->finished; });
  lock.unlock();
  shared_.reset();
}

}  // namespace tui
