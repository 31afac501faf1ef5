#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>

#include "config/config.h"
#include "mtproto/store/session_store.h"
#include "support/credentials.h"

// Helpers for tests of the program's Telegram side: a configuration with credentials, running
// one coroutine to its end, and sessions that fail without leaving the machine.
namespace test_support {

inline config::Config config_with_credentials(const std::filesystem::path& data_dir) {
  config::Config config;
  config.data_dir = data_dir;
  config.env[config::kApiIdKey] = kApiIdText;
  config.env[config::kApiHashKey] = kApiHash;
  return config;
}

// Runs a coroutine on the pool and waits for it; a hang fails loudly instead of blocking ctest.
template <typename T>
T run_on(asio::thread_pool& pool, asio::awaitable<T> coroutine) {
  auto future = asio::co_spawn(pool, std::move(coroutine), asio::use_future);
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) std::abort();
  return future.get();
}

// A loopback port that refuses connections for as long as this object lives: bound, never
// listening, so nothing else can take it.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Without a bound port a test would point its session at port 0 and prove nothing.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      const int error = errno;
      if (fd_ >= 0) ::close(fd_);
      throw std::system_error(error, std::generic_category(), "Cannot bind a refusing port");
    }
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A session file whose only data center is the refusing port, so a request fails at once
// without ever leaving the machine.
inline void seed_unreachable_session(const std::filesystem::path& session_file,
                                     std::uint16_t port) {
  auto store = mtproto::store::SessionStore::open(session_file);
  const std::string ipv4 = "127.0.0.1:" + std::to_string(port);
  const std::string ipv6 = "[::1]:" + std::to_string(port);
  store->set_dc_addresses(2, ipv4, ipv6);
  store->set_home_dc(2);
}

}  // namespace test_support
