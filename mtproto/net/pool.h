#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>

#include "mtproto/async/channel.h"
#include "mtproto/bytes.h"
#include "mtproto/crypto/rsa.h"
#include "mtproto/net/connection_params.h"
#include "mtproto/tl/types.h"
#include "mtproto/transport/framing.h"

namespace mtproto::store {
class SessionStore;
}

namespace mtproto::net {

struct PoolOptions {
  // The server keys a new authorization key may be exchanged with. The program
  // trusts Telegram's keys only; tests add the fake data center's key.
  crypto::RsaKeyRing rsa_keys = crypto::RsaKeyRing::telegram();
  transport::Framing framing = transport::Framing::PaddedIntermediate;
  // TCP connect plus the obfuscation header.
  std::chrono::milliseconds connect_timeout{10'000};
  // The three round trips that create an authorization key.
  std::chrono::milliseconds key_exchange_timeout{30'000};
  // A connection pings this often; the server closes it when no ping comes
  // within ping_interval + ping_grace (ping_delay_disconnect).
  std::chrono::seconds ping_interval{60};
  std::chrono::seconds ping_grace{15};
  // FLOOD_WAIT_X with X up to this many seconds is slept out once and retried;
  // a longer wait is returned to the caller as the RPC error.
  std::chrono::seconds max_flood_sleep{5};
  // Delays between reconnection attempts double from the first to the last.
  std::chrono::milliseconds reconnect_delay_first{100};
  std::chrono::milliseconds reconnect_delay_max{5'000};
  // Failed connection attempts in a row before the pending requests of a data
  // center fail (they are kept across a dropped connection until then).
  int max_connect_attempts = 5;
};

// One batch of updates as Telegram pushed it (an `Updates` object).
using UpdateBatch = tl::Ptr<tl::Updates>;
using UpdateReceiver = async::Channel<UpdateBatch>;

// Where a request goes and how the pool treats it.
struct RequestTarget {
  // 0: the home data center, read from the store for every attempt.
  std::int32_t dc = 0;
  // On a data center other than home, copy the home authorization there
  // (auth.exportAuthorization, auth.importAuthorization) before the request.
  // Off for requests that sign in by themselves (auth.importLoginToken).
  bool import_authorization = true;
};

namespace detail {
struct PoolShared;
}

// The sending side of a pool: copyable, usable from any thread.
class PoolHandle {
 public:
  explicit PoolHandle(std::shared_ptr<detail::PoolShared> shared);

  // Sends one serialized request (a method's boxed encoding) and returns the
  // boxed encoding of its answer (gzip_packed already unpacked), inside the
  // buffer it was received in. Migrations, short flood waits and lost
  // connections are handled inside. When Telegram moves the account to another
  // data center, the home authorization is copied there and the request sent
  // again; the new home is stored only once it has answered, so a failed move
  // leaves the stored home and its key as they were. An RPC error
  // is thrown as mtproto::Error carrying RpcFailure with Telegram's code and
  // name. Cancelling the awaiting coroutine abandons the request. The returned
  // awaitable holds what it needs: the handle may go away before it runs.
  asio::awaitable<SharedBytes> invoke(Bytes request, RequestTarget target = {}) const;

  // Closes the connection to a data center; a later request opens a new one.
  void disconnect_dc(std::int32_t dc) const;

  // Asks the runner to stop: open connections close, waiting and later
  // requests fail, the update receiver ends. Calling it again does nothing.
  void quit() const;

  const std::shared_ptr<store::SessionStore>& store() const;

 private:
  std::shared_ptr<detail::PoolShared> shared_;
};

// The driving side of a pool. run() returns once quit() was called and every
// connection has closed; run it once, on the executor given to create_pool. The
// awaitable it returns does not need the runner to stay alive.
class PoolRunner {
 public:
  explicit PoolRunner(std::shared_ptr<detail::PoolShared> shared);

  asio::awaitable<void> run();

 private:
  std::shared_ptr<detail::PoolShared> shared_;
};

struct CreatedPool {
  PoolRunner runner;
  PoolHandle handle;
  UpdateReceiver updates;
};

// A pool of connections, one per data center, opened on first use from the
// store's data-center rows. Connection tasks run on `executor` (the program's
// worker pool). Nothing connects before the first request.
CreatedPool create_pool(asio::any_io_executor executor, std::shared_ptr<store::SessionStore> store,
                        ConnectionParams params, PoolOptions options = {});

}  // namespace mtproto::net
