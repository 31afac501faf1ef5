// `net_probe DATA_DIR`: one process start to an answered updates.getState on the
// stored key of DATA_DIR/telegram.session; bench/net_startup.sh times it. It is linked
// the way the program is, so its start-up costs what the program's does.
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <exception>
#include <filesystem>
#include <iostream>

#include "mtproto/net/client.h"
#include "mtproto/net/pool.h"
#include "mtproto/store/session_store.h"

namespace {

using mtproto::net::Client;

asio::awaitable<bool> probe(Client client) { co_return co_await client.is_authorized(); }

// Whether the stored key of `data_dir` is signed in. Throws what opening the store or the pool
// throws.
bool signed_in(const std::filesystem::path& data_dir) {
  asio::thread_pool threads(2);
  auto store = mtproto::store::SessionStore::open(data_dir / "telegram.session");
  auto pool = mtproto::net::create_pool(
      threads.get_executor(), store,
      mtproto::net::ConnectionParams::with_defaults(1, "vintorak bench", "0.1.0"));
  auto runner = asio::co_spawn(threads.get_executor(), pool.runner.run(), asio::use_future);
  auto answer =
      asio::co_spawn(threads.get_executor(), probe(Client(pool.handle)), asio::use_future);
  bool authorized = false;
  try {
    authorized = answer.get();
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
  }
  pool.handle.quit();
  runner.get();
  threads.join();
  return authorized;
}

}  // namespace

// Exit status 0 when the stored key is signed in, 1 when not or when the store cannot be read.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: net_probe DATA_DIR\n";
    return 2;
  }
  try {
    return signed_in(argv[1]) ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
