#pragma once

// The MTProto core types that neither schema file describes, written by hand:
//   message msg_id:long seqno:int bytes:int body:Object = Message;
//   msg_container#73f1f8dc messages:vector<message> = MessageContainer;
//   rpc_result#f35c6d01 req_msg_id:long result:Object = RpcResult;
//   gzip_packed#3072cfa1 packed_data:bytes = Object;
// The generic `vector` lives in Reader::read_vector and Writer::write_vector.

#include <cstdint>
#include <vector>

#include "mtproto/bytes.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace mtproto::tl::mt {

inline constexpr std::uint32_t kMsgContainerId = 0x73f1f8dc;
inline constexpr std::uint32_t kRpcResultId = 0xf35c6d01;

// One message of a container (bare: no constructor ID of its own).
struct message {
  std::int64_t msg_id = 0;
  std::int32_t seqno = 0;
  Bytes body;  // one boxed object; `bytes` on the wire is its length

  void tl_write_bare(Writer& tl_w) const;
  void tl_read_fields(Reader& tl_r);
};

struct msg_container {
  static constexpr std::uint32_t kId = kMsgContainerId;
  std::vector<message> messages;

  // Boxed: constructor ID and the bare vector of messages.
  void tl_write(Writer& tl_w) const;
  // The fields after the constructor ID.
  void tl_read_fields(Reader& tl_r);
};

struct rpc_result {
  static constexpr std::uint32_t kId = kRpcResultId;
  std::int64_t req_msg_id = 0;
  // The answer: a boxed object, an `rpc_error`, or gzip_packed of either. Decode it with the
  // request's `M::tl_read_result` (gzip_packed is unpacked there), after checking
  // `result_id()` against `mt::rpc_error::kId`.
  Bytes result;

  // The answer's constructor ID, looking through gzip_packed; 0 when it is too short.
  std::uint32_t result_id(DecodeLimits limits = {}) const;

  void tl_write(Writer& tl_w) const;
  // The fields after the constructor ID; the answer is everything that follows req_msg_id.
  void tl_read_fields(Reader& tl_r);
};

struct gzip_packed {
  static constexpr std::uint32_t kId = kGzipPackedId;

  // The boxed gzip_packed object holding `data` compressed.
  static Bytes pack(ByteView data);
  // The data inside a boxed gzip_packed object, inflated within `limits`.
  static Bytes unpack(ByteView boxed, DecodeLimits limits = {});
};

}  // namespace mtproto::tl::mt
