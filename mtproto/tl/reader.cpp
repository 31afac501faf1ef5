#include "mtproto/tl/reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "mtproto/error.h"
#include "mtproto/utf8.h"

namespace mtproto::tl {
namespace {

// Inflated data is written in chunks of at most this many bytes.
constexpr std::size_t kInflateChunk = 64 * 1024;

// What a gzip trailer says the data inflates to: its last four bytes, little-endian (the size
// modulo 2^32).
std::size_t gzip_size_hint(ByteView packed) {
  if (packed.size() < 4) return kInflateChunk;
  const std::uint8_t* end = packed.data() + packed.size();
  return std::size_t{end[-4]} | std::size_t{end[-3]} << 8 | std::size_t{end[-2]} << 16 |
         std::size_t{end[-1]} << 24;
}

std::string hex_id(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", id);
  return text;
}

std::string describe(std::uint32_t id) {
  std::string text = hex_id(id);
  const char* name = id == kGzipPackedId ? "gzip_packed" : constructor_name(id);
  if (name != nullptr) text += std::string(" (") + name + ")";
  return text;
}

}  // namespace

Reader::Reader(ByteView data, DecodeLimits limits) : data_(data) { context_.limits = limits; }

void Reader::fail(const std::string& reason) const {
  if (context_.ids.empty()) throw mtproto::Error("Cannot decode TL data: " + reason);
  throw mtproto::Error("Cannot decode TL object " + describe(context_.ids.back()) + ": " + reason);
}

void Reader::fail_unknown(std::uint32_t id, const char* type_name) const {
  std::string reason = "unknown constructor " + hex_id(id) + " for type " + type_name;
  if (context_.ids.empty()) throw mtproto::Error("Cannot decode TL data: " + reason);
  throw mtproto::Error("Cannot decode TL object " + describe(context_.ids.back()) + ": " + reason);
}

void Reader::need(std::size_t size) const {
  if (size > remaining()) fail("data ends early");
}

void Reader::expect_end() const {
  if (!at_end()) fail(std::to_string(remaining()) + " unread bytes after the object");
}

Reader::Nested::Nested(Reader& reader, std::uint32_t id) : reader_(reader) {
  Context& context = reader.context_;
  if (context.ids.size() >= context.limits.max_depth) {
    reader.fail("objects nested deeper than " + std::to_string(context.limits.max_depth) +
                " levels at " + hex_id(id));
  }
  context.ids.push_back(id);
}

Reader::Boxed::Boxed(Reader& reader) : reader_(reader) {
  id_ = reader.read_u32();
  if (id_ != kGzipPackedId) return;
  Context& context = reader.context_;
  if (context.ids.size() >= context.limits.max_depth) {
    reader.fail("objects nested deeper than " + std::to_string(context.limits.max_depth) +
                " levels at gzip_packed");
  }
  inflated_ = reader.read_gzip_packed_data();
  // Checked before switching: a constructor that throws gets no destructor to switch back.
  std::uint32_t inner_id = 0;
  if (inflated_.size() < 4) reader.fail("gzip_packed holds no object");
  std::memcpy(&inner_id, inflated_.data(), 4);
  if (inner_id == kGzipPackedId) reader.fail("gzip_packed inside gzip_packed");
  context.ids.push_back(kGzipPackedId);
  unpacked_ = true;
  outer_data_ = reader.data_;
  outer_pos_ = reader.pos_;
  reader.data_ = inflated_;
  reader.pos_ = 4;
  id_ = inner_id;
}

Reader::Boxed::~Boxed() {
  if (!unpacked_) return;
  reader_.data_ = outer_data_;
  reader_.pos_ = outer_pos_;
  reader_.context_.ids.pop_back();
}

Bytes Reader::read_gzip_packed_data() { return inflate(read_bytes_view()); }

std::uint32_t Reader::peek_u32() const {
  need(4);
  std::uint32_t value;
  std::memcpy(&value, data_.data() + pos_, 4);
  return value;
}

std::uint32_t Reader::read_u32() {
  const std::uint32_t value = peek_u32();
  pos_ += 4;
  return value;
}

std::int64_t Reader::read_i64() {
  need(8);
  std::int64_t value;
  std::memcpy(&value, data_.data() + pos_, 8);
  pos_ += 8;
  return value;
}

double Reader::read_double() {
  need(8);
  double value;
  std::memcpy(&value, data_.data() + pos_, 8);
  pos_ += 8;
  return value;
}

bool Reader::read_bool() {
  const Boxed boxed(*this);
  const std::uint32_t id = boxed.id();
  if (id == kBoolTrueId) return true;
  if (id == kBoolFalseId) return false;
  fail_unknown(id, "Bool");
}

Int128 Reader::read_int128() {
  Int128 value;
  const ByteView raw = read_raw(value.size());
  std::memcpy(value.data(), raw.data(), value.size());
  return value;
}

Int256 Reader::read_int256() {
  Int256 value;
  const ByteView raw = read_raw(value.size());
  std::memcpy(value.data(), raw.data(), value.size());
  return value;
}

ByteView Reader::read_raw(std::size_t size) {
  need(size);
  const ByteView view = data_.subspan(pos_, size);
  pos_ += size;
  return view;
}

ByteView Reader::read_bytes_view() {
  need(1);
  std::size_t header = 1;
  std::size_t size = data_[pos_];
  if (size == 254) {
    need(4);
    size = data_[pos_ + 1] | (data_[pos_ + 2] << 8) | (std::size_t{data_[pos_ + 3]} << 16);
    header = 4;
  } else if (size == 255) {
    fail("invalid length byte 255 of a string");
  }
  const std::size_t padded = (header + size + 3) & ~std::size_t{3};
  need(padded);
  const ByteView view = data_.subspan(pos_ + header, size);
  pos_ += padded;
  return view;
}

Bytes Reader::read_bytes() {
  const ByteView view = read_bytes_view();
  return Bytes(view.begin(), view.end());
}

std::string Reader::read_string() {
  const ByteView view = read_bytes_view();
  const std::string_view text(reinterpret_cast<const char*>(view.data()), view.size());
  return utf8::repair(text);
}

std::uint32_t Reader::checked_count(std::size_t min_item_size) {
  const std::uint32_t count = read_u32();
  if (count > remaining() / min_item_size) {
    fail("vector of " + std::to_string(count) + " items is longer than the data");
  }
  return count;
}

Bytes Reader::inflate(ByteView packed) {
  Context& context = context_;
  const std::size_t budget = context.limits.max_inflated_bytes - context.inflated;
  z_stream stream{};
  // 15 window bits plus 32: accept both gzip and zlib headers.
  if (inflateInit2(&stream, 15 + 32) != Z_OK) fail("cannot start zlib");
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  Bytes out;
  int status = Z_OK;
  std::string problem;
  // Each chunk is zeroed before zlib writes it, so the first one is sized by what the gzip trailer
  // says the data inflates to (one byte more lets the stream end inside it): a short answer then
  // touches no memory it does not fill. The trailer is outside data, only a hint: a chunk is never
  // larger than usual, and a wrong hint only means another round.
  std::size_t next_chunk = std::min(gzip_size_hint(packed) + 1, kInflateChunk);
  while (status != Z_STREAM_END && problem.empty()) {
    // One byte past the budget tells a stream that ends exactly at it from a longer one.
    const std::size_t chunk = std::min<std::size_t>(budget + 1 - out.size(), next_chunk);
    next_chunk = kInflateChunk;
    const std::size_t old_size = out.size();
    out.resize(old_size + chunk);
    stream.next_out = out.data() + old_size;
    stream.avail_out = static_cast<uInt>(chunk);
    status = ::inflate(&stream, Z_NO_FLUSH);
    out.resize(old_size + chunk - stream.avail_out);
    if (out.size() > budget) {
      problem = "gzip_packed data inflates past the limit of " +
                std::to_string(context.limits.max_inflated_bytes) + " bytes";
    } else if (status == Z_BUF_ERROR ||
               (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)) {
      problem = "gzip_packed data ends early";
    } else if (status != Z_OK && status != Z_STREAM_END) {
      problem = "gzip_packed data is not valid gzip";
    }
  }
  inflateEnd(&stream);
  if (!problem.empty()) fail(problem);
  context.inflated += out.size();
  return out;
}

}  // namespace mtproto::tl
