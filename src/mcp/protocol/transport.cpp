#include "mcp/protocol/transport.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace mcp::protocol {

namespace {

std::size_t bytes_of(const InputItem& item) {
  const auto* line = std::get_if<std::string>(&item);
  return line != nullptr ? line->size() : 0;
}

}  // namespace

struct Input::Room {
  explicit Room(std::size_t limit_in) : limit(limit_in) {}

  const std::size_t limit;
  std::mutex mutex;
  std::condition_variable freed;
  std::size_t waiting = 0;  // bytes of the lines handed over and not yet taken
  bool closed = false;
  std::function<void()> on_close;
};

Input::Input(asio::any_io_executor executor, std::size_t waiting_bytes)
    : items_(std::move(executor)), room_(std::make_shared<Room>(waiting_bytes)) {}

bool Input::send(InputItem item) {
  const std::size_t bytes = bytes_of(item);
  {
    std::unique_lock lock(room_->mutex);
    // An item without bytes (the mark of a line too long, a failure) never waits.
    room_->freed.wait(lock, [&] {
      return room_->closed || bytes == 0 || room_->waiting == 0 ||
             room_->waiting + bytes <= room_->limit;
    });
    if (room_->closed) return false;
    room_->waiting += bytes;
  }
  if (items_.send(std::move(item))) return true;
  // Closed in between: nobody takes these bytes now, nor waits for them.
  return false;
}

void Input::close() {
  std::function<void()> on_close;
  {
    const std::lock_guard lock(room_->mutex);
    if (!room_->closed) on_close = room_->on_close;
    room_->closed = true;
  }
  room_->freed.notify_all();
  items_.close();
  if (on_close) on_close();
}

bool Input::closed() const {
  const std::lock_guard lock(room_->mutex);
  return room_->closed;
}

void Input::on_close(std::function<void()> closed) {
  const std::lock_guard lock(room_->mutex);
  room_->on_close = std::move(closed);
}

asio::awaitable<std::optional<InputItem>> Input::receive() {
  std::optional<InputItem> item = co_await items_.receive();
  if (item) {
    {
      const std::lock_guard lock(room_->mutex);
      room_->waiting -= bytes_of(*item);
    }
    room_->freed.notify_all();
  }
  co_return item;
}

}  // namespace mcp::protocol
