#include "auth/qr_login.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "auth/login_limits.h"
#include "auth/login_session.h"
#include "auth/qr_output.h"
#include "auth/telegram.h"
#include "mtproto/error.h"
#include "mtproto/store/session_store.h"
#include "mtproto/tl/api/auth_Authorization.h"
#include "mtproto/tl/api/auth_LoginToken.h"
#include "mtproto/tl/api/functions/auth_exportLoginToken.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace auth {

namespace {

namespace tl = mtproto::tl;

using LoginTokenAnswer = tl::Ptr<tl::auth_LoginToken>;

// An answer of auth.exportLoginToken or auth.importLoginToken, or the error it failed with.
// Kept as a value because what follows an error may wait, and a catch block cannot.
struct TokenStep {
  LoginTokenAnswer answer;
  std::optional<mtproto::Error> error;
};

asio::awaitable<TokenStep> capture(asio::awaitable<LoginTokenAnswer> request) {
  TokenStep step;
  try {
    step.answer = co_await std::move(request);
  } catch (const mtproto::Error& error) {
    step.error = error;
  } catch (const std::system_error& error) {
    // The phase was cancelled (Ctrl-C, the time limit): nobody reads what follows.
    if (error.code() == asio::error::operation_aborted) throw;
    step.error = mtproto::Error(error.what());
  }
  co_return step;
}

bool rpc_named(const mtproto::Error& error, std::string_view name) {
  return error.rpc() && error.rpc()->name == name;
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

asio::awaitable<void> qr_login_wait(mtproto::async::Notification login_notify,
                                    std::chrono::steady_clock::duration wait) {
  // wait_for never loses a notification that races with the deadline: the permit stays for
  // the next wait.
  co_await login_notify.wait_for(wait);
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<QrOutcome> qr_login(const Telegram& telegram, std::int32_t api_id,
                                    std::string api_hash, const QrOutput& output) {
  const mtproto::net::Client& client = telegram.client();
  tl::auth_exportLoginToken export_token;
  export_token.api_id = api_id;
  export_token.api_hash = std::move(api_hash);

  while (true) {
    TokenStep step = co_await capture(client.invoke(export_token));
    bool imported = false;
    // An import after a migration answers like an export, so its answer goes round this loop.
    while (true) {
      if (step.error) {
        if (rpc_named(*step.error, "SESSION_PASSWORD_NEEDED")) co_return QrOutcome::PasswordNeeded;
        // Only this program held the token: an import whose answer was lost with its
        // connection is sent again and finds its own import done. The next export on the new
        // home tells whether that import signed in, or shows a new code.
        const bool own_import_done =
            imported && rpc_named(*step.error, "AUTH_TOKEN_ALREADY_ACCEPTED");
        if (rpc_named(*step.error, "AUTH_TOKEN_EXPIRED") ||
            rpc_named(*step.error, "AUTH_RESTART") || own_import_done) {
          co_await sleep_for(std::chrono::seconds(1));
          break;
        }
        throw step.error->with_context("Telegram QR login failed");
      }
      if (const auto* token = tl::as<tl::auth_loginToken>(step.answer)) {
        output.render(token->token);
        co_await qr_login_wait(telegram.login_notify(), qr_token_wait(token->expires, unix_now()));
        break;
      }
      if (const auto* migrate = tl::as<tl::auth_loginTokenMigrateTo>(step.answer)) {
        // Never stored as the home of the session: 0 would mean "home" to the pool itself.
        if (migrate->dc_id <= 0) {
          throw mtproto::Error("Telegram named no valid data center")
              .with_context("Telegram QR login failed");
        }
        const auto& store = telegram.session();
        const std::optional<std::int32_t> old_home = store->home_dc();
        store->set_home_dc(migrate->dc_id);
        if (old_home && *old_home != migrate->dc_id) client.disconnect_dc(*old_home);
        step = co_await capture(client.import_login_token(migrate->dc_id, migrate->token));
        imported = true;
        continue;
      }
      if (const auto* success = tl::as<tl::auth_loginTokenSuccess>(step.answer)) {
        const auto* authorization = tl::as<tl::auth_authorization>(success->authorization);
        if (authorization == nullptr) {
          throw mtproto::Error(
              "Create a Telegram account in the official app before using QR login");
        }
        co_await complete_login(telegram, *authorization);
        co_return QrOutcome::Done;
      }
      throw mtproto::Error("Telegram QR login failed");
    }
  }
}

}  // namespace auth
