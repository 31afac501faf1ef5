#include "service/service.h"

#include <chrono>
#include <utility>

namespace service {

namespace {

constexpr std::chrono::seconds kProfileTimeout{45};

}  // namespace

Service::Service(config::Config config, asio::any_io_executor workers)
    : config_(std::move(config)), workers_(std::move(workers)), client_(workers_) {}

asio::awaitable<Service::Locked> Service::lock() {
  // Named first: GCC 12 mishandles a co_await inside a braced initializer.
  mtproto::async::Mutex::Guard guard = co_await client_.lock();
  co_return Locked{std::move(guard), &state_};
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<auth::Telegram*> Service::client(ClientState& state) {
  if (!state.telegram) state.telegram = co_await auth::Telegram::connect(config_, workers_);
  if (!state.authorized) {
    co_await auth::Telegram::require_authorized(state.telegram->client());
    state.authorized = true;
  }
  co_return state.telegram.get();
}

asio::awaitable<auth::LoginStatus> Service::status() {
  const Locked locked = co_await lock();
  ClientState& state = *locked.state;
  if (!state.telegram) {
    // A missing file is answered the command-line way, which connects nothing.
    if (!auth::has_session_file(config_)) co_return co_await auth::status(config_, workers_);
    state.telegram = co_await auth::Telegram::connect(config_, workers_);
  }
  state.authorized = co_await auth::Telegram::is_authorized(state.telegram->client());
  if (!state.authorized) co_return auth::LoginStatus::signed_out(auth::session_file_path(config_));
  co_return co_await state.telegram->profile(config_, kProfileTimeout);
}

}  // namespace service
