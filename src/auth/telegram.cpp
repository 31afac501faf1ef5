#include "auth/telegram.h"

#include <exception>
#include <utility>

#include "config/private_files.h"
#include "mtproto/async/timeout.h"
#include "mtproto/error.h"
#include "mtproto/net/connection_params.h"
#include "mtproto/store/session_store.h"
#include "tasks/spawn.h"

namespace auth {

namespace {

constexpr std::chrono::seconds kAuthorizationTimeout{30};

asio::awaitable<bool> probe_authorization(mtproto::net::Client client) {
  try {
    co_return co_await client.is_authorized();
  } catch (...) {
    mtproto::rethrow_with_context("Cannot check Telegram authorization");
  }
}

}  // namespace

std::filesystem::path session_file_path(const config::Config& config) {
  return config.data_dir / kSessionFileName;
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<std::unique_ptr<Telegram>> Telegram::connect(const config::Config& config,
                                                             asio::any_io_executor workers) {
  // Every command that connects needs both settings, although only the ID is used here.
  const config::Credentials credentials = config.credentials();
  // The files are opened where the directory really is: the store follows no link on its path.
  const std::filesystem::path data_dir = config::ensure_private_dir(config.data_dir);
  auto session_lock = std::make_shared<const os::UniqueFd>(acquire_session_lock(data_dir));

  // Created here with mode 0600 so that the store never makes the file with its own mode.
  const std::filesystem::path session_path = data_dir / kSessionFileName;
  config::open_private_file(session_path, config::FileCreation::OpenOrCreate);
  std::shared_ptr<mtproto::store::SessionStore> session;
  try {
    session = mtproto::store::SessionStore::open(session_path);
  } catch (...) {
    mtproto::rethrow_with_context("Cannot open Telegram session");
  }

  auto params =
      mtproto::net::ConnectionParams::with_defaults(credentials.api_id, kDeviceModel, kAppVersion);
  mtproto::net::CreatedPool pool = mtproto::net::create_pool(workers, session, std::move(params));
  mtproto::net::Client client(pool.handle);
  mtproto::async::Notification login_notify(workers);

  BackgroundTask updates_task =
      BackgroundTask::spawn(workers, drain_updates(std::move(pool.updates), login_notify));
  tasks::spawn(workers, run_sender_pool(std::move(pool.runner), session_lock));

  co_return std::unique_ptr<Telegram>(
      new Telegram(std::move(client), std::move(session), std::move(pool.handle),
                   std::move(login_notify), std::move(updates_task), std::move(session_lock)));
}

Telegram::Telegram(mtproto::net::Client client,
                   std::shared_ptr<mtproto::store::SessionStore> session,
                   mtproto::net::PoolHandle pool_handle, mtproto::async::Notification login_notify,
                   BackgroundTask updates_task, SessionLock session_lock)
    : session_lock_(std::move(session_lock)),
      updates_task_(std::move(updates_task)),
      login_notify_(std::move(login_notify)),
      pool_handle_(std::move(pool_handle)),
      session_(std::move(session)),
      client_(std::move(client)) {}

Telegram::~Telegram() {
  pool_handle_.quit();
  updates_task_.abort();
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<bool> Telegram::is_authorized(const mtproto::net::Client& client) {
  co_return co_await mtproto::async::with_timeout(
      probe_authorization(client), kAuthorizationTimeout, "Telegram authorization check timed out");
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<void> Telegram::require_authorized(const mtproto::net::Client& client) {
  // Named first: GCC 12 mishandles a co_await inside a condition.
  const bool authorized = co_await is_authorized(client);
  if (!authorized) {
    throw mtproto::Error("Telegram is not logged in; run `vintorak login` in a terminal first");
  }
}

asio::awaitable<void> run_sender_pool(mtproto::net::PoolRunner runner, SessionLock session_lock) {
  co_await runner.run();
  session_lock.reset();
}

}  // namespace auth
