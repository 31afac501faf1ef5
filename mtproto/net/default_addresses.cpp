#include "mtproto/net/default_addresses.h"

namespace mtproto::net {

std::optional<store::DcOption> default_dc_option(std::int32_t dc) {
  switch (dc) {
    case 1:
      return store::DcOption{1, "149.154.175.53:443", "[2001:b28:f23d:f001::a]:443", {}};
    case 2:
      return store::DcOption{2, "149.154.167.51:443", "[2001:67c:4e8:f002::a]:443", {}};
    case 3:
      return store::DcOption{3, "149.154.175.100:443", "[2001:b28:f23d:f003::a]:443", {}};
    case 4:
      return store::DcOption{4, "149.154.167.91:443", "[2001:67c:4e8:f004::a]:443", {}};
    case 5:
      return store::DcOption{5, "91.108.56.130:443", "[2001:b28:f23f:f005::a]:443", {}};
    default:
      return std::nullopt;
  }
}

}  // namespace mtproto::net
