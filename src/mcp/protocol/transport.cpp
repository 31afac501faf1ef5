#include "mcp/protocol/transport.h"

#include <asio/post.hpp>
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

// What the senders share with the input's readers. Once the input is closed it holds nothing of
// the executor's context, so a sender's thread may keep it as long as it likes.
struct Input::Room {
  Room(const mtproto::async::Channel<InputItem>& items_in, std::size_t limit_in)
      : limit(limit_in), items(items_in) {}

  // Hands `item` over (see Input::send).
  bool send(InputItem item);
  void close();

  const std::size_t limit;
  std::mutex mutex;
  std::condition_variable freed;
  std::size_t waiting = 0;  // bytes of the lines handed over and not yet taken
  // The way in while the input is open; close() lets go of it, and of `on_close`, on the closing
  // side. Every use of either is under `mutex`, so once close() has taken them no sender reaches
  // the executor's context any more.
  std::optional<mtproto::async::Channel<InputItem>> items;
  std::function<void()> on_close;
};

bool Input::Room::send(InputItem item) {
  const std::size_t bytes = bytes_of(item);
  std::unique_lock lock(mutex);
  // An item without bytes (the mark of a line too long, a failure) never waits.
  freed.wait(lock,
             [&] { return !items || bytes == 0 || waiting == 0 || waiting + bytes <= limit; });
  if (!items) return false;
  waiting += bytes;
  items->send(std::move(item));
  return true;
}

void Input::Room::close() {
  std::optional<mtproto::async::Channel<InputItem>> closing;
  std::function<void()> closed;
  {
    const std::lock_guard lock(mutex);
    closing = std::exchange(items, std::nullopt);
    closed = std::exchange(on_close, nullptr);
  }
  freed.notify_all();
  if (closing) closing->close();
  if (closed) closed();
}

Input::Input(asio::any_io_executor executor, std::size_t waiting_bytes)
    : items_(std::move(executor)), room_(std::make_shared<Room>(items_, waiting_bytes)) {}

bool Input::send(InputItem item) { return room_->send(std::move(item)); }

void Input::close() { room_->close(); }

bool Input::closed() const {
  const std::lock_guard lock(room_->mutex);
  return !room_->items;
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

InputSender Input::sender() const { return InputSender(room_); }

bool InputSender::send(InputItem item) { return room_->send(std::move(item)); }

void InputSender::close_at_end() {
  const std::lock_guard lock(room_->mutex);
  if (!room_->items) return;
  asio::post(room_->items->executor(), [room = room_] { room->close(); });
}

}  // namespace mcp::protocol
