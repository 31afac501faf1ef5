#include "mtproto/net/pool.h"

#include <asio/co_spawn.hpp>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <asio/use_awaitable.hpp>

#include "mtproto/net/dc_connection.h"
#include "mtproto/net/default_addresses.h"
#include "mtproto/net/pool_shared.h"

namespace mtproto::net {

namespace detail {

PoolShared::PoolShared(asio::any_io_executor executor_in,
                       std::shared_ptr<store::SessionStore> store_in, ConnectionParams params_in,
                       PoolOptions options_in)
    : executor(std::move(executor_in)),
      store(std::move(store_in)),
      params(std::move(params_in)),
      options(std::move(options_in)),
      updates(executor),
      started(executor),
      ended(executor) {}

std::int32_t PoolShared::home_dc() const { return store->home_dc().value_or(kDefaultHomeDc); }

std::shared_ptr<DcConnection> PoolShared::connection(std::int32_t dc) {
  std::lock_guard lock(mutex_);
  if (quitting_) return nullptr;
  auto& slot = connections_[dc];
  if (!slot) {
    slot = std::make_shared<DcConnection>(shared_from_this(), dc);
    started.send(slot);
  }
  return slot;
}

std::shared_ptr<DcConnection> PoolShared::existing_connection(std::int32_t dc) {
  std::lock_guard lock(mutex_);
  auto it = connections_.find(dc);
  return it == connections_.end() ? nullptr : it->second;
}

asio::awaitable<SharedBytes> PoolShared::send(std::int32_t dc, Bytes request) {
  auto connection_to_dc = connection(dc);
  if (!connection_to_dc) throw Error("Telegram connection is shut down");
  auto job = std::make_shared<Job>(std::move(request));
  connection_to_dc->submit(job);
  std::optional<Job::Outcome> outcome;
  try {
    outcome = co_await job->reply.wait();
  } catch (...) {
    connection_to_dc->abandon(job);
    throw;
  }
  if (outcome->error) throw *outcome->error;
  co_return std::move(*outcome->answer);
}

bool PoolShared::authorization_imported(std::int32_t dc) {
  std::lock_guard lock(mutex_);
  return imported_.contains(dc);
}

void PoolShared::mark_authorization_imported(std::int32_t dc) {
  std::lock_guard lock(mutex_);
  imported_.insert(dc);
}

void PoolShared::quit() {
  std::map<std::int32_t, std::shared_ptr<DcConnection>> connections;
  {
    std::lock_guard lock(mutex_);
    if (quitting_.exchange(true)) return;
    // Each connection holds the pool; letting go of them here breaks that cycle, and
    // the runner keeps every connection alive until its task has ended.
    connections.swap(connections_);
  }
  for (auto& [dc, connection_to_dc] : connections) connection_to_dc->quit();
  started.close();
}

void PoolShared::connection_ended() {
  running.fetch_sub(1);
  ended.notify();
}

}  // namespace detail

PoolHandle::PoolHandle(std::shared_ptr<detail::PoolShared> shared) : shared_(std::move(shared)) {}

void PoolHandle::disconnect_dc(std::int32_t dc) const {
  if (auto connection_to_dc = shared_->existing_connection(dc)) connection_to_dc->disconnect();
}

void PoolHandle::quit() const { shared_->quit(); }

const std::shared_ptr<store::SessionStore>& PoolHandle::store() const { return shared_->store; }

PoolRunner::PoolRunner(std::shared_ptr<detail::PoolShared> shared) : shared_(std::move(shared)) {}

namespace {

asio::awaitable<void> run_pool(std::shared_ptr<detail::PoolShared> shared) {
  while (auto connection_to_dc = co_await shared->started.receive()) {
    shared->running.fetch_add(1);
    auto task = (*connection_to_dc)->run();
    asio::co_spawn((*connection_to_dc)->strand(), std::move(task),
                   [shared, keep = *connection_to_dc](const std::exception_ptr&) {
                     shared->connection_ended();
                   });
  }
  // Quit: every connection was told to close; wait until their tasks are gone.
  while (shared->running.load() > 0) co_await shared->ended.wait();
  shared->updates.close();
}

}  // namespace

asio::awaitable<void> PoolRunner::run() { return run_pool(shared_); }

namespace {

// Downloads pass every 512 KiB chunk through buffers of that size (the received frame,
// the chunk handed out). glibc serves such sizes with mmap and unmaps them when freed,
// so each chunk faulted in fresh pages: most of a download's CPU time went to page
// faults. Keeping them in the heap, and a few of them cached, cut it fivefold; memory
// stays flat since the freed buffers are reused.
void keep_chunk_buffers_in_heap() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
  });
#endif
}

}  // namespace

CreatedPool create_pool(asio::any_io_executor executor, std::shared_ptr<store::SessionStore> store,
                        ConnectionParams params, PoolOptions options) {
  keep_chunk_buffers_in_heap();
  auto shared = std::make_shared<detail::PoolShared>(std::move(executor), std::move(store),
                                                     std::move(params), std::move(options));
  return CreatedPool{PoolRunner(shared), PoolHandle(shared), shared->updates};
}

}  // namespace mtproto::net
