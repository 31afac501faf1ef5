#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "auth/login_status.h"
#include "config/config.h"

// The `login` command: signs the data directory's session in by QR code, the way a desktop
// device is linked from the Telegram app on a phone, and asks for the two-step verification
// password when the account has one.
namespace auth {

// Coroutine parameters: the coroutines here take the objects they use by reference, as every
// caller co_awaits them at once and so outlives them; none is spawned or kept.

// The instruction lines printed before the first code.
inline constexpr const char* kQrInstructions =
    "Open Telegram on your phone → Settings → Devices → Link Desktop Device.\n"
    "Scan the QR code below. It refreshes automatically; Ctrl-C cancels.\n";

// Checks the timeout (1..=3600 s) before touching anything, connects, and returns the
// signed-in status. A session that is signed in already is reported at once, with nothing on
// standard error. Otherwise the QR codes go to standard error and, with `qr_file`, also into an
// SVG file there that exists only while codes are shown. `timeout_seconds` limits the QR phase
// only, not the password prompt. Background tasks run on `workers`. Throws mtproto::Error.
asio::awaitable<LoginStatus> login(const config::Config& config,
                                   std::optional<std::filesystem::path> qr_file,
                                   std::uint64_t timeout_seconds, asio::any_io_executor workers);

}  // namespace auth
