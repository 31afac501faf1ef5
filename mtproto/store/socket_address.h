#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text form of socket addresses in the session database: an IPv4 address
// as "149.154.167.50:443", an IPv6 address in square brackets as
// "[2001:b28:f23d:f001::a]:443".
namespace mtproto::store {

struct SocketAddress {
  std::string ip;  // numeric address without brackets
  std::uint16_t port = 0;

  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

// Brackets are added when `address.ip` is an IPv6 address (contains a colon).
std::string format_socket_address(const SocketAddress& address);

// Empty unless `text` is a numeric IPv4 or bracketed IPv6 address, a colon and
// a decimal port of at most 65535; host names are not accepted.
std::optional<SocketAddress> parse_socket_address(std::string_view text);

}  // namespace mtproto::store
