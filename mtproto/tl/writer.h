#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "mtproto/bytes.h"
#include "mtproto/tl/object.h"
#include "mtproto/tl/reader.h"

namespace mtproto::tl {

// Appends TL to a growing buffer.
class Writer {
 public:
  void write_u32(std::uint32_t value) { append(&value, 4); }
  void write_i32(std::int32_t value) { append(&value, 4); }
  void write_i64(std::int64_t value) { append(&value, 8); }
  void write_double(double value) { append(&value, 8); }
  void write_bool(bool value) { write_u32(value ? kBoolTrueId : kBoolFalseId); }
  void write_int128(const Int128& value) { append(value.data(), value.size()); }
  void write_int256(const Int256& value) { append(value.data(), value.size()); }
  // A `bytes` or `string` value: length prefix, data, zero padding to 4 bytes.
  void write_bytes(ByteView value);
  void write_string(std::string_view value);
  void write_raw(ByteView value) { append(value.data(), value.size()); }

  // A boxed object. A null pointer is a caller's mistake: an mtproto::Error names `field`.
  void write_object(const Object* object, const char* field);
  template <class T>
  void write_object(const Ptr<T>& object, const char* field) {
    write_object(static_cast<const Object*>(object.get()), field);
  }

  // A boxed vector (`Vector<T>`) written item by item with `write_item`.
  template <class T, class F>
  void write_vector(const std::vector<T>& items, F&& write_item) {
    write_u32(kVectorId);
    write_bare_vector(items, write_item);
  }
  template <class T, class F>
  void write_bare_vector(const std::vector<T>& items, F&& write_item) {
    write_u32(static_cast<std::uint32_t>(items.size()));
    for (const T& item : items) write_item(*this, item);
  }

  std::size_t size() const { return buffer_.size(); }
  const Bytes& data() const { return buffer_; }
  Bytes take() { return std::move(buffer_); }

 private:
  void append(const void* data, std::size_t size);

  Bytes buffer_;
};

// The boxed encoding of `object`.
Bytes serialize(const Object& object);

// Decodes the answer of method `M` from `data`, which must hold exactly that answer.
template <class M>
typename M::Result decode_result(ByteView data, DecodeLimits limits = {}) {
  Reader reader(data, limits);
  typename M::Result result = M::tl_read_result(reader);
  reader.expect_end();
  return result;
}

// Decodes one boxed object of type `T` (an abstract type such as `messages_Messages`).
template <class T>
Ptr<T> decode(ByteView data, DecodeLimits limits = {}) {
  Reader reader(data, limits);
  Ptr<T> result = T::tl_read(reader);
  reader.expect_end();
  return result;
}

}  // namespace mtproto::tl
