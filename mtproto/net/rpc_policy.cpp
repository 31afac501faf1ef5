#include "mtproto/net/rpc_policy.h"

#include <charconv>
#include <string>

namespace mtproto::net {

namespace {

// The decimal number after `prefix`, when `name` is exactly the prefix and digits.
std::optional<std::int32_t> number_after(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

RpcReaction react_to(const RpcFailure& failure) {
  const std::string_view name = failure.name;
  if (failure.code == 303) {
    for (std::string_view prefix : {"PHONE_MIGRATE_", "USER_MIGRATE_", "NETWORK_MIGRATE_"}) {
      if (auto dc = number_after(name, prefix); dc && *dc > 0) return MoveHome{*dc};
    }
    if (auto dc = number_after(name, "FILE_MIGRATE_"); dc && *dc > 0) return RerouteRequest{*dc};
  }
  if (failure.code == 420) {
    if (auto seconds = number_after(name, "FLOOD_WAIT_"); seconds && *seconds >= 0) {
      return WaitAndRetry{std::chrono::seconds(*seconds)};
    }
  }
  return std::monostate{};
}

}  // namespace mtproto::net
