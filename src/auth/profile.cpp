#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "auth/telegram.h"
#include "mtproto/async/timeout.h"
#include "mtproto/error.h"
#include "mtproto/tl/api/InputUser.h"
#include "mtproto/tl/api/User.h"
#include "mtproto/tl/api/functions/users_getUsers.h"
#include "mtproto/utf8.h"
#include "os/errors.h"

namespace auth {

namespace {

namespace tl = mtproto::tl;

constexpr std::chrono::seconds kProfileTimeout{30};

asio::awaitable<std::vector<tl::Ptr<tl::User>>> request_self(mtproto::net::Client client) {
  tl::users_getUsers request;
  request.id.push_back(tl::make<tl::inputUserSelf>());
  co_return co_await client.invoke(request);
}

LoginStatus signed_in_record(const tl::user& account, const config::Config& config) {
  LoginStatus status;
  status.authorized = true;
  status.user_id = std::to_string(account.id);
  status.name = display_name(account.first_name.value_or(""), account.last_name.value_or(""));
  status.username = account.username;
  status.session_file = session_file_path(config);
  return status;
}

}  // namespace

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<LoginStatus> Telegram::profile(const config::Config& config) const {
  co_return co_await profile(config, kProfileTimeout);
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<LoginStatus> Telegram::profile(const config::Config& config,
                                               std::chrono::steady_clock::duration timeout) const {
  const auto users = co_await mtproto::async::with_timeout(request_self(client_), timeout,
                                                           "Telegram profile request timed out");
  for (const auto& user : users) {
    if (const auto* account = tl::as<tl::user>(user)) co_return signed_in_record(*account, config);
  }
  throw mtproto::Error("Telegram returned no profile for the signed-in account");
}

// stat follows symbolic links, like every later open of the file.
bool has_session_file(const config::Config& config) {
  const std::filesystem::path path = session_file_path(config);
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return true;
  if (errno == ENOENT) return false;
  throw os::os_error(errno).with_context(fmt::format("Cannot check the Telegram session file {}",
                                                     mtproto::utf8::repair(path.native())));
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<LoginStatus> status(const config::Config& config, asio::any_io_executor workers) {
  require_text_path(session_file_path(config));
  if (!has_session_file(config)) co_return LoginStatus::signed_out(session_file_path(config));
  const std::unique_ptr<Telegram> telegram = co_await Telegram::connect(config, workers);
  const bool authorized = co_await Telegram::is_authorized(telegram->client());
  if (!authorized) {
    co_return LoginStatus::signed_out(session_file_path(config));
  }
  co_return co_await telegram->profile(config);
}

}  // namespace auth
