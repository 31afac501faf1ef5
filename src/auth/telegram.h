#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <memory>

#include "auth/background_task.h"
#include "auth/login_status.h"
#include "auth/session_lock.h"
#include "config/config.h"
#include "mtproto/async/notification.h"
#include "mtproto/net/client.h"
#include "mtproto/net/pool.h"

namespace mtproto::store {
class SessionStore;
}

namespace auth {

// Coroutine parameters: the coroutines here take the objects they use by reference, as every
// caller co_awaits them at once and so outlives them; none is spawned or kept.

// The identity the program gives Telegram when a connection is initialized.
inline constexpr const char* kDeviceModel = "vintorak CLI / MCP";
// The version is the project's own, set once in CMakeLists.txt.
inline constexpr const char* kAppVersion = VINTORAK_VERSION;

// The connected Telegram client of one process: the client on the private session file
// `telegram.session`, its connection pool with two background tasks, and the exclusive lock on
// `session.lock` that keeps every other client away from the same data directory.
//
// Dropping it asks the pool to quit and aborts the update task; the lock is released once the
// pool's runner has ended too, since the runner holds a second reference to the lock file.
class Telegram {
 public:
  // Takes the lock, makes sure the session file exists with mode 0600, opens the session store and
  // starts the pool; sends nothing to Telegram. Background tasks run on `workers`. Throws
  // mtproto::Error; a failure leaves only the files it created and starts no task.
  static asio::awaitable<std::unique_ptr<Telegram>> connect(const config::Config& config,
                                                            asio::any_io_executor workers);

  ~Telegram();
  Telegram(const Telegram&) = delete;
  Telegram& operator=(const Telegram&) = delete;

  // Whether the session is signed in: the library's probe under a 30 s timeout.
  static asio::awaitable<bool> is_authorized(const mtproto::net::Client& client);
  // As is_authorized, with "not signed in" turned into an error.
  static asio::awaitable<void> require_authorized(const mtproto::net::Client& client);

  // The signed-in record of the account, from one request under a 30 s timeout.
  asio::awaitable<LoginStatus> profile(const config::Config& config) const;
  // As profile, with the given timeout.
  asio::awaitable<LoginStatus> profile(const config::Config& config,
                                       std::chrono::steady_clock::duration timeout) const;

  const mtproto::net::Client& client() const { return client_; }
  const std::shared_ptr<mtproto::store::SessionStore>& session() const { return session_; }
  // Woken when Telegram announces a login-token change; awaited by the QR login loop. Copies
  // share the one notification.
  mtproto::async::Notification login_notify() const { return login_notify_; }

 private:
  Telegram(mtproto::net::Client client, std::shared_ptr<mtproto::store::SessionStore> session,
           mtproto::net::PoolHandle pool_handle, mtproto::async::Notification login_notify,
           BackgroundTask updates_task, SessionLock session_lock);

  // Members are destroyed in reverse order: the lock is declared first so that it goes last.
  SessionLock session_lock_;
  BackgroundTask updates_task_;
  mtproto::async::Notification login_notify_;
  mtproto::net::PoolHandle pool_handle_;
  std::shared_ptr<mtproto::store::SessionStore> session_;
  mtproto::net::Client client_;
};

// The session file of a data directory, whether or not it exists.
std::filesystem::path session_file_path(const config::Config& config);

// Whether the session file's metadata can be read, following symbolic links. A missing file, a
// dangling link or one that cannot be reached all count as no session.
bool has_session_file(const config::Config& config);

// The body of the update task: reads every update batch until the pool ends the stream, and wakes
// `login_notify` (once per batch) when a batch announces a login-token change. Everything else is
// dropped unread, so updates never pile up in memory.
asio::awaitable<void> drain_updates(mtproto::net::UpdateReceiver updates,
                                    mtproto::async::Notification login_notify);

// The body of the pool task: drives every connection until the pool quits, keeping the lock file
// open until then.
asio::awaitable<void> run_sender_pool(mtproto::net::PoolRunner runner, SessionLock session_lock);

// The command-line status: without a session file the not-signed-in record, reading no credentials
// and touching nothing on disk; otherwise connects, checks, asks for the profile and drops the
// client before it returns.
asio::awaitable<LoginStatus> status(const config::Config& config, asio::any_io_executor workers);

}  // namespace auth
