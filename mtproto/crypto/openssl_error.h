#pragma once

#include <string>

namespace mtproto::crypto {

// Throws mtproto::Error with `what` as the sentence and OpenSSL's queued error
// (if any) as its cause; clears OpenSSL's error queue.
[[noreturn]] void throw_openssl_error(const std::string& what);

}  // namespace mtproto::crypto
