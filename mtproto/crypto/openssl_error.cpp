#include "mtproto/crypto/openssl_error.h"

#include <openssl/err.h>

#include "mtproto/error.h"

namespace mtproto::crypto {

void throw_openssl_error(const std::string& what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) throw Error(what);
  char text[256];
  ERR_error_string_n(code, text, sizeof(text));
  throw Error(text).with_context(what);
}

}  // namespace mtproto::crypto
