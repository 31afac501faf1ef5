#include "mtproto/store/socket_address.h"

#include <arpa/inet.h>

#include <charconv>

namespace mtproto::store {

namespace {

bool is_numeric_address(int family, const std::string& ip) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(family, ip.c_str(), buffer) == 1;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::string format_socket_address(const SocketAddress& address) {
  const std::string port = std::to_string(address.port);
  if (address.ip.find(':') != std::string::npos) return "[" + address.ip + "]:" + port;
  return address.ip + ":" + port;
}

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto port = parse_port(text.substr(colon + 1));
  if (!port) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  int family = AF_INET;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    family = AF_INET6;
  }
  std::string ip(host);
  if (!is_numeric_address(family, ip)) return std::nullopt;
  return SocketAddress{std::move(ip), *port};
}

}  // namespace mtproto::store
