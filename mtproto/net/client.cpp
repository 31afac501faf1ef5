#include "mtproto/net/client.h"

#include "mtproto/tl/api/auth_LoginToken.h"
#include "mtproto/tl/api/functions/auth_importLoginToken.h"
#include "mtproto/tl/api/functions/updates_getState.h"
#include "mtproto/tl/api/functions/upload_getFile.h"
#include "mtproto/tl/api/storage_FileType.h"
#include "mtproto/tl/api/upload_File.h"

namespace mtproto::net {

namespace {

asio::awaitable<bool> probe_authorization(PoolHandle pool) {
  try {
    co_await detail::invoke_typed<tl::updates_getState>(pool, tl::serialize(tl::updates_getState{}),
                                                        RequestTarget{});
  } catch (const Error& error) {
    if (error.rpc() && error.rpc()->code == 401) co_return false;
    throw;
  }
  co_return true;
}

asio::awaitable<SharedBytes> fetch_chunk(PoolHandle pool, Bytes request, std::int32_t dc,
                                         std::int32_t limit) {
  const SharedBytes answer = co_await pool.invoke(std::move(request), RequestTarget{dc, true});
  {
    // The common answer is read in place: the chunk's bytes stay in the packet they were
    // received and decrypted in, and go on from there without a copy.
    tl::Reader reader(answer.view());
    if (reader.remaining() >= 4 && reader.peek_u32() == tl::upload_file::kId) {
      reader.read_u32();
      tl::storage_FileType::tl_read(reader);
      reader.read_i32();  // mtime
      const ByteView bytes = reader.read_bytes_view();
      reader.expect_end();
      // Telegram never sends more than was asked; bytes past the limit would land in the
      // file at the wrong place.
      if (bytes.size() > static_cast<std::size_t>(limit)) {
        throw Error("Telegram sent a file chunk longer than requested");
      }
      co_return answer.part(bytes);
    }
  }
  auto file = tl::decode_result<tl::upload_getFile>(answer.view());
  if (tl::as<tl::upload_fileCdnRedirect>(file) != nullptr) {
    throw Error("Telegram redirected the download to a CDN, which this client does not use");
  }
  throw Error("Telegram sent an unexpected answer to a file download");
}

asio::awaitable<Bytes> copied(asio::awaitable<SharedBytes> chunk) {
  co_return (co_await std::move(chunk)).to_bytes();
}

}  // namespace

Client::Client(PoolHandle pool) : pool_(std::move(pool)) {}

asio::awaitable<SharedBytes> Client::invoke_raw(Bytes request, RequestTarget target) const {
  return pool_.invoke(std::move(request), target);
}

asio::awaitable<bool> Client::is_authorized() const { return probe_authorization(pool_); }

asio::awaitable<tl::Ptr<tl::auth_LoginToken>> Client::import_login_token(std::int32_t dc,
                                                                         Bytes token) const {
  tl::auth_importLoginToken request;
  request.token = std::move(token);
  // No authorization is copied first: the import itself signs the key in.
  return detail::invoke_typed<tl::auth_importLoginToken>(pool_, tl::serialize(request),
                                                         RequestTarget{dc, false});
}

asio::awaitable<Bytes> Client::download_chunk(std::int32_t dc,
                                              const tl::Ptr<tl::InputFileLocation>& location,
                                              std::int64_t offset, std::int32_t limit) const {
  return copied(download_chunk_in_place(dc, location, offset, limit));
}

asio::awaitable<SharedBytes> Client::download_chunk_in_place(
    std::int32_t dc, const tl::Ptr<tl::InputFileLocation>& location, std::int64_t offset,
    std::int32_t limit) const {
  tl::upload_getFile request;
  request.precise = false;
  request.cdn_supported = false;
  request.location = location;
  request.offset = offset;
  request.limit = limit;
  return fetch_chunk(pool_, tl::serialize(request), dc, limit);
}

}  // namespace mtproto::net
