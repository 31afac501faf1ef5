#include "auth/login.h"

#include <unistd.h>

#include <memory>
#include <utility>

#include "auth/login_limits.h"
#include "auth/login_output.h"
#include "auth/login_password.h"
#include "auth/password_prompt.h"
#include "auth/qr_login.h"
#include "auth/qr_output.h"
#include "auth/telegram.h"

namespace auth {

namespace {

mtproto::crypto::SecureBytes ask_for_password() { return prompt_password(kPasswordPrompt); }

// The QR phase with the codes on the terminal and in the file. The output (and with it the SVG
// file) is gone when this returns, whatever the outcome, so no code is left up during the
// password prompt.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<QrOutcome> show_qr_codes(const Telegram& telegram,
                                         const config::Credentials& credentials, QrOutput output,
                                         std::chrono::seconds limit) {
  co_return co_await await_qr_login(
      qr_login(telegram, credentials.api_id, credentials.api_hash, output), limit);
}

}  // namespace

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<LoginStatus> login(const config::Config& config,
                                   std::optional<std::filesystem::path> qr_file,
                                   std::uint64_t timeout_seconds, asio::any_io_executor workers) {
  check_login_timeout(timeout_seconds);
  // What would fail at the end fails before Telegram is asked anything.
  require_text_path(session_file_path(config));
  QrOutput::check(qr_file);
  // Dropped when login returns, whatever the result: the pool quits and the lock goes.
  const std::unique_ptr<Telegram> telegram = co_await Telegram::connect(config, workers);
  if (co_await Telegram::is_authorized(telegram->client())) {
    co_return co_await telegram->profile(config);
  }

  const config::Credentials credentials = config.credentials();
  QrOutput output = QrOutput::create(std::move(qr_file));
  write_login_text(STDERR_FILENO, kQrInstructions);
  const QrOutcome outcome =
      co_await show_qr_codes(*telegram, credentials, std::move(output),
                             std::chrono::seconds(static_cast<std::int64_t>(timeout_seconds)));
  if (outcome == QrOutcome::PasswordNeeded) {
    co_await check_two_step_password(*telegram, ask_for_password, STDERR_FILENO);
  }
  co_return co_await telegram->profile(config);
}

}  // namespace auth
