#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "mtproto/bytes.h"
#include "mtproto/net/pool.h"

namespace mtproto::tl {
class Reader;
struct auth_LoginToken;
struct InputFileLocation;
}  // namespace mtproto::tl

namespace mtproto::net {

namespace detail {

// The answer of method `M` decoded from its boxed encoding. The reader type is made
// dependent on `M` so this header needs only forward declarations of the TL runtime:
// whoever names a method has included the generated code and with it the reader.
template <class M, class Reader = std::conditional_t<sizeof(M) != 0, tl::Reader, void>>
typename M::Result decode_answer(ByteView answer) {
  Reader reader(answer);
  typename M::Result result = M::tl_read_result(reader);
  reader.expect_end();
  return result;
}

}  // namespace detail

// Typed Telegram requests over a connection pool. Copyable; every copy uses the
// same pool. Failures are mtproto::Error; RPC errors carry RpcFailure.
class Client {
 public:
  explicit Client(PoolHandle pool);

  // Sends method `request` (a generated method struct) to the home data center
  // and returns its typed answer.
  template <class M>
  asio::awaitable<typename M::Result> invoke(const M& request) const {
    Bytes answer = co_await pool_.invoke(serialize(request), RequestTarget{});
    co_return detail::decode_answer<M>(answer);
  }

  // As invoke(), on data center `dc`. Unless `dc` is home, the home
  // authorization is copied there first (once per process and data center).
  template <class M>
  asio::awaitable<typename M::Result> invoke_in_dc(std::int32_t dc, const M& request) const {
    Bytes answer = co_await pool_.invoke(serialize(request), RequestTarget{dc, true});
    co_return detail::decode_answer<M>(answer);
  }

  // A serialized request on `target`; the answer's boxed encoding.
  asio::awaitable<Bytes> invoke_raw(Bytes request, RequestTarget target = {}) const;

  // The authorization probe: updates.getState on the home data center. An
  // answer means signed in, RPC error 401 means not; other failures throw.
  asio::awaitable<bool> is_authorized() const;

  // auth.importLoginToken with `token` on data center `dc`, without copying any
  // authorization there first (the import signs the key in).
  asio::awaitable<tl::Ptr<tl::auth_LoginToken>> import_login_token(std::int32_t dc,
                                                                   Bytes token) const;

  // One chunk of a file: upload.getFile (not precise, no CDN) at `offset` for at
  // most `limit` bytes on the file's data center `dc`. An FILE_MIGRATE_X answer
  // moves the request to data center X; a CDN redirect is an error. The chunk
  // ends the file when it is shorter than `limit` (an empty chunk included).
  asio::awaitable<Bytes> download_chunk(std::int32_t dc,
                                        const tl::Ptr<tl::InputFileLocation>& location,
                                        std::int64_t offset, std::int32_t limit) const;

  void disconnect_dc(std::int32_t dc) const { pool_.disconnect_dc(dc); }
  void quit() const { pool_.quit(); }

  const std::shared_ptr<store::SessionStore>& store() const { return pool_.store(); }
  const PoolHandle& pool() const { return pool_; }

 private:
  PoolHandle pool_;
};

}  // namespace mtproto::net
