#pragma once

// The TL object model shared by the hand-written runtime and the generated schema code
// (`mtproto/tl/api.h` in the build tree, made from the pinned layer-223 schema).
//
// How schema types map to C++:
// - Every constructor is one struct named exactly as in the schema, with the namespace dot
//   turned into an underscore: `message`, `messageMediaPhoto`, `messages_channelMessages`,
//   `messages_getHistory`. Keeping the schema's own names lets the Telegram documentation be
//   read against the code. MTProto service constructors live in `tl::mt` without their
//   `mt_` prefix (`tl::mt::rpc_error`, `tl::mt::ping`).
// - Every boxed type is an abstract struct (`Message`, `messages_Messages`) that its
//   constructors derive from. A boxed value is held as `Ptr<Type>`, a reference-counted
//   pointer (thread-safe counts, like std::shared_ptr) so decoded objects can be shared between
//   records and maps without copies; `make<T>()` creates one. The count lives in the object
//   itself: a std::shared_ptr would instantiate a control block per constructor, which
//   doubled the build time of the generated code.
// - Fields keep their snake_case schema names; a name that is a C++ keyword gets a trailing
//   underscore (`default_`, `long_`). Value types: int → int32_t, long and int53 → int64_t,
//   double, string → std::string (always valid UTF-8 after decoding), bytes → Bytes,
//   int128/int256 → Int128/Int256, Bool → bool, Vector<T> → std::vector<T>.
// - Flag fields: `flags.N?true` is a plain bool; a boxed flag field is a `Ptr` that is null
//   when absent; any other flag field is a `std::optional`. The `#` words themselves are not
//   stored: the encoder computes them from the fields.
// - Which constructor a boxed value holds: `ptr->tl_id()` against `Struct::kId` (switch on
//   it), or `tl::as<tl::message>(ptr)` which gives a typed pointer or null.
// - A method (request) derives from Function and names its answer: `M::Result` is the C++
//   type of the result and `M::tl_read_result(reader)` decodes it. Generic wrappers
//   (`invokeWithLayer`, `initConnection`) hold their inner query as `Ptr<Function>`; the
//   answer is the inner query's Result.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace mtproto::tl {

class Reader;
class Writer;
struct Object;

using Int128 = std::array<std::uint8_t, 16>;
using Int256 = std::array<std::uint8_t, 32>;

namespace detail {
void retain(const Object* object);
void release(const Object* object);

// A pointer to U converts to a pointer to T: U is T or derives from it.
template <class U, class T>
concept UpcastsTo = std::is_convertible_v<U*, T*>;
}  // namespace detail

// A counted reference to a TL object; null when the field is absent.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}  // NOLINT: null converts implicitly, as for std::shared_ptr
  // Takes shared ownership of `object`, which must come from `new`.
  explicit Ptr(T* object) : object_(object) { detail::retain(object_); }
  Ptr(const Ptr& other) : object_(other.object_) { detail::retain(object_); }
  Ptr(Ptr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <detail::UpcastsTo<T> U>
  Ptr(const Ptr<U>& other) : object_(other.get()) {  // NOLINT: upcasts are implicit
    detail::retain(object_);
  }
  template <detail::UpcastsTo<T> U>
  Ptr(Ptr<U>&& other) noexcept : object_(other.release_unowned()) {}  // NOLINT
  ~Ptr() { detail::release(object_); }

  Ptr& operator=(Ptr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  T* get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(const Ptr& a, std::nullptr_t) { return a.object_ == nullptr; }
  friend bool operator==(const Ptr& a, const Ptr& b) { return a.object_ == b.object_; }

  // Gives up the reference without releasing it; for the converting move only.
  T* release_unowned() { return std::exchange(object_, nullptr); }

 private:
  T* object_ = nullptr;
};

// The root of every constructor and method struct.
struct Object {
  Object() = default;
  // A copy is a new object with its own count.
  Object(const Object&) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;
  // The constructor ID from the schema.
  virtual std::uint32_t tl_id() const = 0;
  // The fields without the constructor ID.
  virtual void tl_write_bare(Writer& tl_w) const = 0;
  // Constructor ID and fields: the boxed form.
  void tl_write(Writer& tl_w) const;

 private:
  friend void detail::retain(const Object* object);
  friend void detail::release(const Object* object);
  mutable std::atomic<std::uint32_t> references_{0};
};

namespace detail {
inline void retain(const Object* object) {
  if (object != nullptr) object->references_.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

// A new object of type `T` held by a Ptr.
template <class T, class... Args>
Ptr<T> make(Args&&... args) {
  return Ptr<T>(new T(std::forward<Args>(args)...));
}

// The root of every method (request) struct.
struct Function : Object {};

// The constructor `T` held by `object`, or null when it holds another one (or nothing).
template <class T, class Base>
const T* as(const Ptr<Base>& object) {
  if (object == nullptr || object->tl_id() != T::kId) return nullptr;
  return static_cast<const T*>(object.get());
}

// A temporary Ptr would free the object before the result could be used.
template <class T, class Base>
const T* as(Ptr<Base>&& object) = delete;

template <class T, class Base>
const T* as(const Base* object) {
  if (object == nullptr || object->tl_id() != T::kId) return nullptr;
  return static_cast<const T*>(object);
}

// The schema name of a constructor or method ID ("messages.getHistory", "mt_pong"), or null
// for an ID the schema does not know. Generated.
const char* constructor_name(std::uint32_t id);

// Decodes any known constructor or method, boxed (gzip_packed accepted). Generated.
Ptr<Object> read_object(Reader& tl_r);
// Decodes any known method, boxed: the inner query of the generic wrappers. Generated.
Ptr<Function> read_function(Reader& tl_r);

}  // namespace mtproto::tl
