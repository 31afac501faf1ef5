#pragma once

// The thread that reads the keyboard: blocking reads of standard input, sent
// chunk by chunk to the loop. It is detached at once and never joined, but it
// can be told to stop: the loop does so before it gives the terminal back, so
// that keystrokes meant for the shell are not read by a process on its way
// out.

#include <chrono>
#include <memory>

#include "tui/run/channels.h"

namespace tui {

// The thread's name as Linux keeps it: at most 15 bytes of "vintorak-tui-input".
inline constexpr const char* kInputThreadName = "vintorak-tui-in";

// Reads standard input in chunks of up to 8192 bytes and sends each on
// `sender` until the input ends or fails, the channel is closed, or
// `stop_fd` becomes readable. Reads interrupted by a signal are retried.
void read_input(InputChannel& sender, int stop_fd);

class InputThread {
 public:
  // Starts the detached thread; throws mtproto::Error or std::system_error
  // when the system refuses.
  static InputThread start(InputChannel sender);

  InputThread(InputThread&&) noexcept = default;
  InputThread& operator=(InputThread&&) = delete;
  // stop().
  ~InputThread();

  // Tells the thread to stop reading and waits up to `patience` for it to
  // leave; it never blocks in a read once told (it waits on both standard
  // input and the stop signal).
  void stop(std::chrono::milliseconds patience = std::chrono::milliseconds(200));

  struct Shared;

 private:
  explicit InputThread(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<Shared> shared_;
};

}  // namespace tui
