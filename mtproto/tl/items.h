#pragma once

// Small helpers the generated code passes around as function pointers: one instantiation
// per item type instead of one lambda per field keeps the generated code quick to compile.

#include <cstdint>
#include <string>

#include "mtproto/bytes.h"
#include "mtproto/tl/object.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace mtproto::tl {

// Reads the fields of constructor `T` (its ID already read) as one level of nesting.
template <class T>
Ptr<T> read_constructor(Reader& reader) {
  Reader::Nested nested(reader, T::kId);
  Ptr<T> object(new T);
  object->tl_read_fields(reader);
  return object;
}

namespace item {

inline std::int32_t read_i32(Reader& r) { return r.read_i32(); }
inline std::int64_t read_i64(Reader& r) { return r.read_i64(); }
inline double read_double(Reader& r) { return r.read_double(); }
inline bool read_bool(Reader& r) { return r.read_bool(); }
inline std::string read_string(Reader& r) { return r.read_string(); }
inline Bytes read_bytes(Reader& r) { return r.read_bytes(); }
inline Int128 read_int128(Reader& r) { return r.read_int128(); }
inline Int256 read_int256(Reader& r) { return r.read_int256(); }
template <class T>
T read_bare(Reader& r) {
  T value;
  value.tl_read_fields(r);
  return value;
}

inline void write_i32(Writer& w, std::int32_t v) { w.write_i32(v); }
inline void write_i64(Writer& w, std::int64_t v) { w.write_i64(v); }
inline void write_double(Writer& w, double v) { w.write_double(v); }
inline void write_bool(Writer& w, bool v) { w.write_bool(v); }
inline void write_string(Writer& w, const std::string& v) { w.write_string(v); }
inline void write_bytes(Writer& w, const Bytes& v) { w.write_bytes(v); }
inline void write_int128(Writer& w, const Int128& v) { w.write_int128(v); }
inline void write_int256(Writer& w, const Int256& v) { w.write_int256(v); }
template <class T>
void write_object(Writer& w, const Ptr<T>& v) {
  w.write_object(v, "vector item");
}
template <class T>
void write_bare(Writer& w, const T& v) {
  v.tl_write_bare(w);
}

}  // namespace item
}  // namespace mtproto::tl
