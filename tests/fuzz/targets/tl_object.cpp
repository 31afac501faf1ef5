// Any bytes as any boxed TL object: the first byte picks how they arrive (a lone object, a
// method, a vector of objects, a message container or an rpc_result), the rest is the data.
#include "fuzz/targets.h"
#include "mtproto/error.h"
#include "mtproto/tl/core.h"
#include "mtproto/tl/object.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace fuzz {
namespace {

namespace tl = mtproto::tl;

// What decodes is written again and must decode to the same bytes.
void check_round_trip(const tl::Object& object) {
  tl::Writer writer;
  object.tl_write(writer);
  tl::Reader again(writer.data());
  const tl::Ptr<tl::Object> copy = tl::read_object(again);
  again.expect_end();
  tl::Writer rewritten;
  copy->tl_write(rewritten);
  fuzz_check(rewritten.data() == writer.data(), "a decoded TL object encodes differently twice");
}

void read_one(tl::Reader& reader) {
  const tl::Ptr<tl::Object> object = tl::read_object(reader);
  check_round_trip(*object);
}

}  // namespace

void tl_object(Input data) {
  if (data.empty()) return;
  const Input body = data.subspan(1);
  tl::Reader reader(body);
  try {
    switch (data[0] % 5) {
      case 0:
        read_one(reader);
        reader.expect_end();
        break;
      case 1:
        tl::read_function(reader);
        reader.expect_end();
        break;
      case 2:
        reader.read_vector<tl::Ptr<tl::Object>>([](tl::Reader& r) { return tl::read_object(r); },
                                                4);
        reader.expect_end();
        break;
      case 3: {
        if (reader.read_u32() != tl::mt::msg_container::kId) return;
        tl::mt::msg_container container;
        container.tl_read_fields(reader);
        for (const auto& message : container.messages) {
          try {
            tl::Reader inner(message.body);
            read_one(inner);
          } catch (const mtproto::Error&) {
            // One unreadable message does not cost the others.
          }
        }
        break;
      }
      default: {
        if (reader.read_u32() != tl::mt::rpc_result::kId) return;
        tl::mt::rpc_result result;
        result.tl_read_fields(reader);
        result.result_id();
        tl::Reader answer(result.result);
        read_one(answer);
        break;
      }
    }
  } catch (const mtproto::Error&) {
  }
}

}  // namespace fuzz
