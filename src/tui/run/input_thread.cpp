#include "tui/run/input_thread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "os/errors.h"
#include "os/unique_fd.h"

namespace tui {

struct InputThread::Shared {
  explicit Shared(os::UniqueFd fd) : stop_fd(std::move(fd)) {}

  // Readable once the thread is to stop.
  const os::UniqueFd stop_fd;
  std::mutex mutex;
  std::condition_variable left;
  bool finished = false;
};

namespace {

constexpr std::size_t kChunkBytes = 8192;

// `shared` is the thread's own share: the state outlives every thread that reports into it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void input_thread_main(InputChannel sender, std::shared_ptr<InputThread::Shared> shared) {
  ::pthread_setname_np(::pthread_self(), kInputThreadName);
  {
    // Dropped before the loop hears that the thread has left: the loop's side
    // of the channel may be gone soon after.
    InputChannel channel = std::move(sender);
    read_input(channel, shared->stop_fd.get());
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
    if (os::retry_interrupted([&] { return ::poll(watched.data(), watched.size(), -1); }) < 0) {
      return;
    }
    if (watched[1].revents != 0) return;
    if (watched[0].revents == 0) continue;
    const ssize_t n =
        os::retry_interrupted([&] { return ::read(STDIN_FILENO, buffer.data(), buffer.size()); });
    // Standard input may have been left non-blocking by another program.
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) return;
    if (!sender.send(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n))) return;
  }
}

InputThread InputThread::start(InputChannel sender) {
  os::UniqueFd stop_fd(::eventfd(0, EFD_CLOEXEC));
  if (!stop_fd.valid()) throw os::os_error(errno);
  auto shared = std::make_shared<Shared>(std::move(stop_fd));
  std::thread(input_thread_main, std::move(sender), shared).detach();
  return InputThread(std::move(shared));
}

InputThread::~InputThread() { stop(); }

void InputThread::stop(std::chrono::milliseconds patience) {
  if (!shared_) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(shared_->stop_fd.get(), &one, sizeof one);
  std::unique_lock lock(shared_->mutex);
  shared_->left.wait_for(lock, patience, [&] { return shared_->finished; });
  lock.unlock();
  shared_.reset();
}

}  // namespace tui
