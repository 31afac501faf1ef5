#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <string>

#include "mtproto/async/notification.h"

namespace auth {

// Coroutine parameters: the coroutines here take the objects they use by reference, as every
// caller co_awaits them at once and so outlives them; none is spawned or kept.

class Telegram;
class QrOutput;

// How the QR phase ended when it did not fail.
enum class QrOutcome {
  Done,            // the session is signed in
  PasswordNeeded,  // the phone accepted the code; the two-step password comes next
};

// The QR exchange: exports a login token, shows its code, waits for the phone or the token's
// expiry, and again, until Telegram answers success (possibly after moving the account to
// another data center) or asks for the password. On success the signed-in account goes into
// the session's peer cache and the update state into the session. No per-request timeout: the
// caller limits the whole phase. Throws mtproto::Error.
asio::awaitable<QrOutcome> qr_login(const Telegram& telegram, std::int32_t api_id,
                                    std::string api_hash, const QrOutput& output);

// Waits until `login_notify` fires (the phone scanned the code) or `wait` has passed. A
// notification that came before the wait began ends it at once.
asio::awaitable<void> qr_login_wait(mtproto::async::Notification login_notify,
                                    std::chrono::steady_clock::duration wait);

// Runs the QR phase against Ctrl-C, the signals that end the process (but none that the process
// ignores), and the `limit`; whichever ends first decides and the others are cancelled (a request
// in flight is abandoned).
// Throws "QR login cancelled", "QR login timed out; run `vintorak login` to try again", "Cannot
// handle Ctrl-C" with its cause, or the phase's own error; os::EndingSignal for SIGTERM, SIGHUP
// and SIGQUIT, which the entry turns into that signal once the SVG file is gone.
asio::awaitable<QrOutcome> await_qr_login(asio::awaitable<QrOutcome> qr_phase,
                                          std::chrono::steady_clock::duration limit);

}  // namespace auth
