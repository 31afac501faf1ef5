#include "os/blocking.h"

#include <asio/thread_pool.hpp>

namespace os {

namespace {

// Downloads run one at a time per service; the second thread keeps a slow sync of one
// service's file from holding up another's.
constexpr std::size_t kBlockingThreads = 2;

}  // namespace

asio::any_io_executor blocking_executor() {
  static asio::thread_pool pool(kBlockingThreads);
  return pool.get_executor();
}

}  // namespace os
