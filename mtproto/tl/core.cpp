#include "mtproto/tl/core.h"

#include <zlib.h>

#include <string>

#include "mtproto/error.h"

namespace mtproto::tl::mt {

void message::tl_write_bare(Writer& tl_w) const {
  tl_w.write_i64(msg_id);
  tl_w.write_i32(seqno);
  tl_w.write_i32(static_cast<std::int32_t>(body.size()));
  tl_w.write_raw(body);
}

void message::tl_read_fields(Reader& tl_r) {
  msg_id = tl_r.read_i64();
  seqno = tl_r.read_i32();
  const std::int32_t size = tl_r.read_i32();
  if (size < 0 || size % 4 != 0) tl_r.fail("message body length " + std::to_string(size));
  const ByteView view = tl_r.read_raw(static_cast<std::size_t>(size));
  body.assign(view.begin(), view.end());
}

void msg_container::tl_write(Writer& tl_w) const {
  tl_w.write_u32(kId);
  tl_w.write_bare_vector(messages, [](Writer& w, const message& m) { m.tl_write_bare(w); });
}

void msg_container::tl_read_fields(Reader& tl_r) {
  Reader::Nested nested(tl_r, kId);
  // A message is at least 20 bytes: msg_id, seqno, length and a constructor ID.
  messages = tl_r.read_bare_vector<message>(
      [](Reader& r) {
        message m;
        m.tl_read_fields(r);
        return m;
      },
      20);
}

std::uint32_t rpc_result::result_id(DecodeLimits limits) const {
  if (result.size() < 4) return 0;
  Reader reader(result, limits);
  const std::uint32_t id = reader.peek_u32();
  if (id != kGzipPackedId) return id;
  const Bytes inner = gzip_packed::unpack(result, limits);
  if (inner.size() < 4) return 0;
  return Reader(inner, limits).peek_u32();
}

void rpc_result::tl_write(Writer& tl_w) const {
  tl_w.write_u32(kId);
  tl_w.write_i64(req_msg_id);
  tl_w.write_raw(result);
}

void rpc_result::tl_read_fields(Reader& tl_r) {
  req_msg_id = tl_r.read_i64();
  const ByteView rest = tl_r.read_raw(tl_r.remaining());
  result.assign(rest.begin(), rest.end());
}

Bytes gzip_packed::pack(ByteView data) {
  z_stream stream{};
  // 15 window bits plus 16: a gzip header, as Telegram sends and expects.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw mtproto::Error("Cannot start zlib compression");
  }
  Bytes packed(deflateBound(&stream, static_cast<uLong>(data.size())) + 32);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw mtproto::Error("Cannot compress data for gzip_packed");
  Writer writer;
  writer.write_u32(kId);
  writer.write_bytes(packed);
  return writer.take();
}

Bytes gzip_packed::unpack(ByteView boxed, DecodeLimits limits) {
  Reader reader(boxed, limits);
  const std::uint32_t id = reader.read_u32();
  if (id != kId) reader.fail_unknown(id, "gzip_packed");
  Bytes data = reader.read_gzip_packed_data();
  reader.expect_end();
  return data;
}

}  // namespace mtproto::tl::mt
