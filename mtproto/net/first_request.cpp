#include "mtproto/net/first_request.h"

#include "mtproto/tl/api/functions/initConnection.h"
#include "mtproto/tl/api/functions/invokeWithLayer.h"
#include "mtproto/tl/types.h"
#include "mtproto/tl/writer.h"

namespace mtproto::net {

Bytes wrap_first_request(const ConnectionParams& params, ByteView request) {
  // Written field by field: the generated wrappers hold their query as a decoded
  // object, and the request is already bytes.
  tl::Writer writer;
  writer.write_u32(tl::invokeWithLayer::kId);
  writer.write_i32(tl::kLayer);
  writer.write_u32(tl::initConnection::kId);
  writer.write_i32(0);  // flags: no proxy, no params
  writer.write_i32(params.api_id);
  writer.write_string(params.device_model);
  writer.write_string(params.system_version);
  writer.write_string(params.app_version);
  writer.write_string(params.system_lang_code);
  writer.write_string(params.lang_pack);
  writer.write_string(params.lang_code);
  writer.write_raw(request);
  return writer.take();
}

}  // namespace mtproto::net
