#include "mtproto/tl/object.h"

#include "mtproto/tl/writer.h"

namespace mtproto::tl {

void Object::tl_write(Writer& tl_w) const {
  tl_w.write_u32(tl_id());
  tl_write_bare(tl_w);
}

namespace detail {
void release(const Object* object) {
  if (object != nullptr && object->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete object;
  }
}
}  // namespace detail

}  // namespace mtproto::tl
