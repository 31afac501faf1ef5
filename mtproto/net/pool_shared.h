#pragma once

#include <asio/any_io_executor.hpp>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "mtproto/async/channel.h"
#include "mtproto/async/notification.h"
#include "mtproto/async/one_shot.h"
#include "mtproto/bytes.h"
#include "mtproto/error.h"
#include "mtproto/net/connection_params.h"
#include "mtproto/net/pool.h"
#include "mtproto/store/session_store.h"

// The state every part of a pool shares: the handle's copies, the runner and the
// connections. Internal to mtproto::net.
namespace mtproto::net {

class DcConnection;

// One request handed to a connection, and the slot its outcome arrives in.
struct Job {
  struct Outcome {
    std::optional<SharedBytes> answer;
    std::optional<Error> error;
  };

  explicit Job(Bytes request_bytes) : request(std::move(request_bytes)) {}

  Bytes request;
  async::OneShot<Outcome> reply;
};

namespace detail {

struct PoolShared : std::enable_shared_from_this<PoolShared> {
  PoolShared(asio::any_io_executor executor, std::shared_ptr<store::SessionStore> store,
             ConnectionParams params, PoolOptions options);

  // The home data center from the store, kDefaultHomeDc when it names none.
  std::int32_t home_dc() const;

  // The connection to `dc`, created (and handed to the runner) on first use;
  // null after quit.
  std::shared_ptr<DcConnection> connection(std::int32_t dc);
  // The connection to `dc` if one exists.
  std::shared_ptr<DcConnection> existing_connection(std::int32_t dc);

  // Sends one request on `dc` as is and waits for its answer.
  asio::awaitable<SharedBytes> send(std::int32_t dc, Bytes request);

  bool authorization_imported(std::int32_t dc);
  void mark_authorization_imported(std::int32_t dc);

  void quit();
  bool quitting() const { return quitting_.load(); }

  // A connection task has ended (called by the runner).
  void connection_ended();

  asio::any_io_executor executor;
  std::shared_ptr<store::SessionStore> store;
  ConnectionParams params;
  PoolOptions options;
  UpdateReceiver updates;
  // New connections for the runner to start; closed on quit.
  async::Channel<std::shared_ptr<DcConnection>> started;
  // Notified whenever a connection task ends.
  async::Notification ended;
  std::atomic<int> running{0};

 private:
  std::atomic<bool> quitting_{false};
  std::mutex mutex_;
  std::map<std::int32_t, std::shared_ptr<DcConnection>> connections_;
  std::set<std::int32_t> imported_;
};

}  // namespace detail
}  // namespace mtproto::net
