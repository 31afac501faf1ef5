#include "os/errors.h"

namespace os {

mtproto::Error os_error(int error_number) {
  return os_error(std::error_code(error_number, std::system_category()));
}

mtproto::Error os_error(std::error_code code) { return mtproto::Error(code.message()); }

}  // namespace os
