#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <memory>

#include "mtproto/bytes.h"
#include "mtproto/net/pool.h"
#include "mtproto/tl/types.h"
#include "mtproto/tl/writer.h"

namespace mtproto::net {

namespace detail {

template <class M>
asio::awaitable<typename M::Result> invoke_typed(PoolHandle pool, Bytes request,
                                                 RequestTarget target) {
  const SharedBytes answer = co_await pool.invoke(std::move(request), target);
  co_return tl::decode_result<M>(answer.view());
}

}  // namespace detail

// Typed Telegram requests over a connection pool. Copyable; every copy uses the
// same pool. Failures are mtproto::Error; RPC errors carry RpcFailure. The
// awaitables returned hold copies of what they need, so the client may go away
// before they run.
class Client {
 public:
  explicit Client(PoolHandle pool);

  // Sends method `request` (a generated method struct) to the home data center
  // and returns its typed answer.
  template <class M>
  asio::awaitable<typename M::Result> invoke(const M& request) const {
    return detail::invoke_typed<M>(pool_, tl::serialize(request), RequestTarget{});
  }

  // As invoke(), on data center `dc`. Unless `dc` is home, the home
  // authorization is copied there first (once per process and data center).
  template <class M>
  asio::awaitable<typename M::Result> invoke_in_dc(std::int32_t dc, const M& request) const {
    return detail::invoke_typed<M>(pool_, tl::serialize(request), RequestTarget{dc, true});
  }

  // A serialized request on `target`; the answer's boxed encoding.
  asio::awaitable<SharedBytes> invoke_raw(Bytes request, RequestTarget target = {}) const;

  // The authorization probe: updates.getState on the home data center. An
  // answer means signed in, RPC error 401 means not; other failures throw.
  asio::awaitable<bool> is_authorized() const;

  // auth.importLoginToken with `token` on data center `dc`, without copying any
  // authorization there first (the import signs the key in).
  asio::awaitable<tl::Ptr<tl::auth_LoginToken>> import_login_token(std::int32_t dc,
                                                                   Bytes token) const;

  // One chunk of a file: upload.getFile (not precise, no CDN) at `offset` for at
  // most `limit` bytes on the file's data center `dc`. An FILE_MIGRATE_X answer
  // moves the request to data center X; a CDN redirect and a chunk longer than
  // `limit` are errors. The chunk ends the file when it is shorter than `limit`
  // (an empty chunk included).
  asio::awaitable<Bytes> download_chunk(std::int32_t dc,
                                        const tl::Ptr<tl::InputFileLocation>& location,
                                        std::int64_t offset, std::int32_t limit) const;
  // As download_chunk, with the bytes left inside the packet they were received in.
  asio::awaitable<SharedBytes> download_chunk_in_place(
      std::int32_t dc, const tl::Ptr<tl::InputFileLocation>& location, std::int64_t offset,
      std::int32_t limit) const;

  void disconnect_dc(std::int32_t dc) const { pool_.disconnect_dc(dc); }
  void quit() const { pool_.quit(); }

  const std::shared_ptr<store::SessionStore>& store() const { return pool_.store(); }
  const PoolHandle& pool() const { return pool_; }

 private:
  PoolHandle pool_;
};

}  // namespace mtproto::net
