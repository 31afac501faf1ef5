#pragma once

#include <string>
#include <string_view>
#include <system_error>

// Whole transfers on a descriptor, retrying interrupted and partial reads and writes.
namespace os {

// Writes all of `bytes` to `fd`. Returns the first failure; a write that makes no progress
// is EIO.
std::error_code write_all(int fd, std::string_view bytes);

// Appends everything `fd` gives until its end to `out`. Returns the first failure; what was
// read before it stays in `out`.
std::error_code read_all(int fd, std::string& out);

// Holds the process's standard-output lock (the stdio lock of stdout) while it lives, so no
// other writer interleaves with bytes written to the descriptor meanwhile.
class StdoutLock {
 public:
  StdoutLock();
  ~StdoutLock();
  StdoutLock(const StdoutLock&) = delete;
  StdoutLock& operator=(const StdoutLock&) = delete;
};

}  // namespace os
