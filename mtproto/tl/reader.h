#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mtproto/bytes.h"
#include "mtproto/tl/object.h"

namespace mtproto::tl {

inline constexpr std::uint32_t kVectorId = 0x1cb5c415;
inline constexpr std::uint32_t kBoolTrueId = 0x997275b5;
inline constexpr std::uint32_t kBoolFalseId = 0xbc799737;
inline constexpr std::uint32_t kGzipPackedId = 0x3072cfa1;

// Bounds for decoding data that came from outside.
struct DecodeLimits {
  // Objects nested inside objects; the deepest real answers stay far below this.
  std::size_t max_depth = 64;
  // Total bytes inflated from gzip_packed during one decode.
  std::size_t max_inflated_bytes = 32u << 20;
};

// Reads TL from a byte view. Every read is checked; a failure throws mtproto::Error naming
// the constructor being read. The view must outlive the reader. Not thread-safe.
class Reader {
 public:
  explicit Reader(ByteView data, DecodeLimits limits = {});
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool at_end() const { return pos_ == data_.size(); }
  // Fails unless every byte was consumed.
  void expect_end() const;
  // The bytes not read yet.
  ByteView rest() const { return data_.subspan(pos_); }

  std::uint32_t peek_u32() const;
  std::uint32_t read_u32();
  std::int32_t read_i32() { return static_cast<std::int32_t>(read_u32()); }
  std::int64_t read_i64();
  double read_double();
  bool read_bool();
  Int128 read_int128();
  Int256 read_int256();
  Bytes read_bytes();
  // A `bytes` value as a view into the data, without copying.
  ByteView read_bytes_view();
  // Invalid UTF-8 is repaired (U+FFFD) so decoded text is always valid.
  std::string read_string();
  // Raw bytes, no length prefix.
  ByteView read_raw(std::size_t size);

  // A boxed vector (`Vector<T>`, gzip_packed accepted) read item by item with `read_item`;
  // `min_item_size` is the smallest encoding of one item, which bounds the count by the data.
  template <class T, class F>
  std::vector<T> read_vector(F&& read_item, std::size_t min_item_size);
  // A bare vector: count and items without the vector constructor.
  template <class T, class F>
  std::vector<T> read_bare_vector(F&& read_item, std::size_t min_item_size);

  // The data of a gzip_packed body (its constructor ID already read), inflated within the
  // limits.
  Bytes read_gzip_packed_data();

  // Reads the constructor ID of a boxed value. When the value is gzip_packed, the reader
  // switches to the inflated data (the ID read is then the packed object's) until the guard
  // ends, and goes on after the gzip_packed object. Packing inside packing is refused.
  class Boxed {
   public:
    explicit Boxed(Reader& reader);
    ~Boxed();
    Boxed(const Boxed&) = delete;
    Boxed& operator=(const Boxed&) = delete;

    std::uint32_t id() const { return id_; }
    // Steps back before the ID, for a decoder that reads it again.
    void unread_id() { reader_.pos_ -= 4; }

   private:
    Reader& reader_;
    std::uint32_t id_ = 0;
    bool unpacked_ = false;
    ByteView outer_data_;
    std::size_t outer_pos_ = 0;
    Bytes inflated_;
  };

  // Marks the object being read for the depth limit and for error messages.
  class Nested {
   public:
    Nested(Reader& reader, std::uint32_t id);
    ~Nested() { reader_.context_.ids.pop_back(); }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Reader& reader_;
  };

  [[noreturn]] void fail(const std::string& reason) const;
  [[noreturn]] void fail_unknown(std::uint32_t id, const char* type_name) const;

 private:
  struct Context {
    DecodeLimits limits;
    std::size_t inflated = 0;
    // The objects being read, outermost first; its size is the depth.
    std::vector<std::uint32_t> ids;
  };

  void need(std::size_t size) const;
  std::uint32_t checked_count(std::size_t min_item_size);
  Bytes inflate(ByteView packed);

  ByteView data_;
  std::size_t pos_ = 0;
  Context context_;
};

template <class T, class F>
std::vector<T> Reader::read_vector(F&& read_item, std::size_t min_item_size) {
  Boxed boxed(*this);
  if (boxed.id() != kVectorId) fail_unknown(boxed.id(), "Vector");
  return read_bare_vector<T>(std::forward<F>(read_item), min_item_size);
}

template <class T, class F>
std::vector<T> Reader::read_bare_vector(F&& read_item, std::size_t min_item_size) {
  const std::uint32_t count = checked_count(min_item_size);
  std::vector<T> items;
  items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) items.push_back(read_item(*this));
  return items;
}

}  // namespace mtproto::tl
