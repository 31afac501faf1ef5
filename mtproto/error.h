#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace mtproto {

// An error returned by Telegram, kept exactly so callers can match it
// (`FLOOD_WAIT_3`, `SESSION_PASSWORD_NEEDED`).
struct RpcFailure {
  std::int32_t code = 0;
  std::string name;
};

// The one error mechanism of the project: a chain of user-facing sentences,
// outermost first ("Cannot open Telegram session", "unable to open database file").
// Front ends join the chain with ": "; nothing below them prints it.
class Error : public std::exception {
 public:
  explicit Error(std::string message);
  Error(std::string message, RpcFailure rpc);

  // The chain, outermost context first.
  const std::vector<std::string>& chain() const { return chain_; }
  // The chain joined by ": ".
  const std::string& joined() const { return joined_; }
  const char* what() const noexcept override { return joined_.c_str(); }

  // Set when the innermost cause is an RPC error from Telegram.
  const std::optional<RpcFailure>& rpc() const { return rpc_; }

  // The same error with `context` placed in front of the chain.
  Error with_context(std::string context) const;

 private:
  Error(std::vector<std::string> chain, std::optional<RpcFailure> rpc);

  std::vector<std::string> chain_;
  std::optional<RpcFailure> rpc_;
  std::string joined_;
};

// Call inside a catch block: rethrows the exception in flight as an Error with
// `context` in front. Any other std::exception becomes the cause by its what().
[[noreturn]] void rethrow_with_context(std::string context);

}  // namespace mtproto
