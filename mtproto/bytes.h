#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace mtproto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

namespace detail {

// std::allocator, except that growing a vector leaves the new elements as they are instead of
// zeroing them.
template <class T>
struct NoZeroFillAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoZeroFillAllocator<U>;
  };

  NoZeroFillAllocator() = default;
  // Implicit, as allocators of one family convert into each other.
  template <class U>
  NoZeroFillAllocator(const NoZeroFillAllocator<U>& /*other*/) noexcept {}

  template <class U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

}  // namespace detail

// A received packet. A frame of half a megabyte is read straight into its packet, so sizing the
// buffer must not first write zeros over what the read is about to fill.
using PacketBytes = std::vector<std::uint8_t, detail::NoZeroFillAllocator<std::uint8_t>>;

// Read-only bytes inside a buffer that several owners share: a received packet hands
// out the messages it carries, and an answer reaches its caller, without copies.
class SharedBytes {
 public:
  SharedBytes() = default;
  explicit SharedBytes(Bytes bytes) {
    auto owned = std::make_shared<const Bytes>(std::move(bytes));
    view_ = *owned;
    owner_ = std::move(owned);
  }
  // `view` lies inside what `owner` keeps alive.
  SharedBytes(std::shared_ptr<const void> owner, ByteView view)
      : owner_(std::move(owner)), view_(view) {}

  ByteView view() const { return view_; }
  std::size_t size() const { return view_.size(); }
  // `inside` must lie within view(); the part shares this buffer.
  SharedBytes part(ByteView inside) const { return SharedBytes(owner_, inside); }
  Bytes to_bytes() const { return Bytes(view_.begin(), view_.end()); }

 private:
  std::shared_ptr<const void> owner_;
  ByteView view_;
};

}  // namespace mtproto
