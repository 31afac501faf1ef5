#include "auth/login_password.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "auth/login_output.h"
#include "auth/login_session.h"
#include "auth/telegram.h"
#include "mtproto/async/timeout.h"
#include "mtproto/crypto/srp.h"
#include "mtproto/error.h"
#include "mtproto/tl/api/InputCheckPasswordSRP.h"
#include "mtproto/tl/api/PasswordKdfAlgo.h"
#include "mtproto/tl/api/account_Password.h"
#include "mtproto/tl/api/auth_Authorization.h"
#include "mtproto/tl/api/functions/account_getPassword.h"
#include "mtproto/tl/api/functions/auth_checkPassword.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace auth {

namespace {

namespace tl = mtproto::tl;
namespace crypto = mtproto::crypto;

constexpr int kMaxPrompts = 3;
constexpr auto kRequestTimeout = std::chrono::seconds(30);

using SrpAlgorithm = tl::passwordKdfAlgoSHA256SHA256PBKDF2HMACSHA512iter100000SHA256ModPow;

// What one check of one password came to, short of a failure.
struct CheckResult {
  tl::Ptr<tl::auth_Authorization> authorization;  // set when the password was right
  std::optional<mtproto::Error> refusal;          // set when Telegram refused it
};

// Telegram's refusal as a value, so that only the time limit ends the race with an error.
asio::awaitable<CheckResult> capture_check(asio::awaitable<tl::Ptr<tl::auth_Authorization>> check) {
  CheckResult result;
  try {
    result.authorization = co_await std::move(check);
  } catch (const mtproto::Error& error) {
    result.refusal = error;
  }
  co_return result;
}

crypto::SrpSettings srp_settings(const tl::account_Password& answer) {
  const auto* settings = tl::as<tl::account_password>(&answer);
  const auto* algorithm = settings ? tl::as<SrpAlgorithm>(settings->current_algo) : nullptr;
  if (algorithm == nullptr || !settings->srp_B || !settings->srp_id) {
    throw mtproto::Error(
        "Telegram returned unsupported two-step verification settings; restart login");
  }
  return crypto::SrpSettings{algorithm->salt1, algorithm->salt2, algorithm->g,
                             algorithm->p,     *settings->srp_B, *settings->srp_id};
}

bool rpc_named(const mtproto::Error& error, std::string_view name) {
  return error.rpc() && error.rpc()->name == name;
}

// The proof of `password` against fresh settings, checked by Telegram. Null when the password
// is wrong.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<tl::Ptr<tl::auth_Authorization>> check_password(
    const Telegram& telegram, const crypto::SecureBytes& password) {
  const mtproto::net::Client& client = telegram.client();
  for (int pass = 1;; ++pass) {
    const tl::account_getPassword get_password;
    const auto settings =
        co_await mtproto::async::with_timeout(client.invoke(get_password), kRequestTimeout,
                                              "Telegram two-step verification request timed out");

    const crypto::SrpSettings srp = srp_settings(*settings);
    crypto::SrpAnswer answer;
    try {
      answer = crypto::compute_srp_answer(password, srp);
    } catch (const mtproto::Error& error) {
      throw error.with_context("Telegram two-step verification failed");
    }
    auto proof = tl::make<tl::inputCheckPasswordSRP>();
    proof->srp_id = answer.srp_id;
    proof->A = std::move(answer.a);
    proof->M1 = std::move(answer.m1);
    tl::auth_checkPassword check;
    check.password = proof;
    CheckResult result =
        co_await mtproto::async::with_timeout(capture_check(client.invoke(check)), kRequestTimeout,
                                              "Telegram password verification timed out");
    crypto::wipe(proof->M1);

    if (result.authorization) co_return result.authorization;
    if (rpc_named(*result.refusal, "PASSWORD_HASH_INVALID")) co_return nullptr;
    // The challenge (srp_id) went stale between the two requests: once more with a new one.
    if (pass == 1 && rpc_named(*result.refusal, "SRP_ID_INVALID")) continue;
    throw result.refusal->with_context("Telegram two-step verification failed");
  }
}

}  // namespace

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<void> check_two_step_password(const Telegram& telegram, PasswordPrompt prompt,
                                              int terminal_fd) {
  for (int prompts = 0;;) {
    if (prompts == kMaxPrompts) {
      throw mtproto::Error("Too many incorrect passwords; run `vintorak login` to try again");
    }
    // Wiped whichever way this pass ends: the buffer's allocator clears its whole capacity.
    const crypto::SecureBytes password = prompt();
    ++prompts;
    const auto authorization = co_await check_password(telegram, password);
    if (const auto* signed_in = tl::as<tl::auth_authorization>(authorization)) {
      co_await complete_login(telegram, *signed_in);
      co_return;
    }
    if (authorization) {
      throw mtproto::Error("Create a Telegram account in the official app before using QR login");
    }
    if (prompts < kMaxPrompts) write_login_text(terminal_fd, "Incorrect password; try again.\n");
  }
}

}  // namespace auth
