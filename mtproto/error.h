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

// The one error type of the project, for the library and the program alike: a chain of
// user-facing sentences, outermost first ("Cannot open Telegram session", "unable to open
// database file"). Operations fail by throwing it; front ends (the command line's output, the
// MCP server, the terminal UI) catch it, together with the system errors that
// rethrow_with_context wraps, join the chain with ": " and report it; nothing below them prints
// it. Any other exception is a broken invariant (see mtproto/check.h) and is never turned into
// an error.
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

// Call inside a catch block: rethrows the exception in flight as an Error with `context` in
// front. A system error (std::system_error: a socket, a file, a cancelled wait) becomes the
// cause by its what(); any other exception goes on unchanged.
[[noreturn]] void rethrow_with_context(std::string context);

// Whether `error` is an operation's failure that a front end reports: an Error or a system
// error. Anything else is a broken invariant and must reach the stop.
bool is_operation_failure(const std::exception& error);

}  // namespace mtproto
