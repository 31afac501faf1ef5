#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace mtproto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Read-only bytes inside a buffer that several owners share: a received packet hands
// out the messages it carries, and an answer reaches its caller, without copies.
class SharedBytes {
 public:
  SharedBytes() = default;
  explicit SharedBytes(Bytes bytes)
      : buffer_(std::make_shared<const Bytes>(std::move(bytes))), view_(*buffer_) {}
  SharedBytes(std::shared_ptr<const Bytes> buffer, ByteView view)
      : buffer_(std::move(buffer)), view_(view) {}

  ByteView view() const { return view_; }
  std::size_t size() const { return view_.size(); }
  // `inside` must lie within view(); the part shares this buffer.
  SharedBytes part(ByteView inside) const { return SharedBytes(buffer_, inside); }
  Bytes to_bytes() const { return Bytes(view_.begin(), view_.end()); }

 private:
  std::shared_ptr<const Bytes> buffer_;
  ByteView view_;
};

}  // namespace mtproto
