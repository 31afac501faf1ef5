#pragma once

#include <cerrno>
#include <system_error>

#include "mtproto/error.h"

// Failures of system calls as errors of the program.
namespace os {

// The error whose sentence is the system's description of `error_number` ("No such file or
// directory").
mtproto::Error os_error(int error_number);
mtproto::Error os_error(std::error_code code);

// Calls `call` again for as long as it fails with EINTR; returns its last result.
template <class Call>
auto retry_interrupted(Call call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

}  // namespace os
