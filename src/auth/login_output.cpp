#include "auth/login_output.h"

#include "os/io.h"

namespace auth {

void write_login_text(int fd, std::string_view text) {
  [[maybe_unused]] const std::error_code ignored = os::write_all(fd, text);
}

}  // namespace auth
