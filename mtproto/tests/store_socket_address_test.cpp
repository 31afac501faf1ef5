#include <gtest/gtest.h>

#include "mtproto/store/socket_address.h"

namespace mtproto::store {
namespace {

TEST(StoreSocketAddressTest, FormatsAndParsesBothFamilies) {
  const SocketAddress addresses[] = {
      {"149.154.167.50", 443},
      {"127.0.0.1", 0},
      {"2001:b28:f23d:f001::a", 443},
      {"::1", 65535},
  };
  const char* texts[] = {"149.154.167.50:443", "127.0.0.1:0", "[2001:b28:f23d:f001::a]:443",
                         "[::1]:65535"};
  for (std::size_t i = 0; i < std::size(addresses); ++i) {
    EXPECT_EQ(format_socket_address(addresses[i]), texts[i]);
    EXPECT_EQ(parse_socket_address(texts[i]), addresses[i]);
  }
}

TEST(StoreSocketAddressTest, RefusesMalformedText) {
  for (const char* text :
       {"", "127.0.0.1", "127.0.0.1:", ":443", "127.0.0.1:65536", "127.0.0.1:+1", "127.0.0.1:-1",
        "127.0.0.1:44 ", "localhost:443", "::1:443", "[127.0.0.1]:443", "[::1]443", "[::1:443",
        "1.2.3:443", "127.0.0.1:000443"}) {
    EXPECT_EQ(parse_socket_address(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace mtproto::store
