#include "mtproto/tl/writer.h"

#include <cstring>
#include <string>

#include "mtproto/error.h"

namespace mtproto::tl {

void Writer::append(const void* data, std::size_t size) {
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + size);
  if (size != 0) std::memcpy(buffer_.data() + old_size, data, size);
}

void Writer::write_bytes(ByteView value) {
  const std::size_t size = value.size();
  std::size_t header = 1;
  if (size < 254) {
    buffer_.push_back(static_cast<std::uint8_t>(size));
  } else if (size < (std::size_t{1} << 24)) {
    const std::uint8_t prefix[4] = {254, static_cast<std::uint8_t>(size),
                                    static_cast<std::uint8_t>(size >> 8),
                                    static_cast<std::uint8_t>(size >> 16)};
    append(prefix, 4);
    header = 4;
  } else {
    throw mtproto::Error("Cannot encode TL bytes of " + std::to_string(size) +
                         " bytes: the limit is 16 MiB");
  }
  append(value.data(), size);
  const std::size_t padding = (4 - (header + size) % 4) % 4;
  buffer_.insert(buffer_.end(), padding, 0);
}

void Writer::write_string(std::string_view value) {
  write_bytes(ByteView(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
}

void Writer::write_object(const Object* object, const char* field) {
  if (object == nullptr) {
    throw mtproto::Error(std::string("Cannot encode TL object: field ") + field + " is not set");
  }
  object->tl_write(*this);
}

Bytes serialize(const Object& object) {
  Writer writer;
  object.tl_write(writer);
  return writer.take();
}

}  // namespace mtproto::tl
