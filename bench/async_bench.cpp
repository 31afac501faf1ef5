// Costs of the async kit on the two-thread pool the program uses.
#include <benchmark/benchmark.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include "mtproto/async/channel.h"
#include "mtproto/async/mutex.h"

namespace {

using mtproto::async::Channel;
using mtproto::async::Mutex;

asio::awaitable<void> consume(Channel<int> channel, int count) {
  for (int i = 0; i < count; ++i) co_await channel.receive();
}

// A producer thread feeding a consumer coroutine that often has to wait.
void BM_ChannelHandOver(benchmark::State& state) {
  asio::thread_pool pool(2);
  Channel<int> channel(pool.get_executor());
  constexpr int batch = 10000;
  for (auto _ : state) {
    auto done = asio::co_spawn(pool, consume(channel, batch), asio::use_future);
    for (int i = 0; i < batch; ++i) channel.send(i);
    done.get();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_ChannelHandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

asio::awaitable<void> lock_repeatedly(Mutex* mutex, int count) {
  for (int i = 0; i < count; ++i) auto guard = co_await mutex->lock();
}

// Two coroutines contending for the mutex.
void BM_MutexContended(benchmark::State& state) {
  asio::thread_pool pool(2);
  Mutex mutex(pool.get_executor());
  constexpr int count = 5000;
  for (auto _ : state) {
    auto first = asio::co_spawn(pool, lock_repeatedly(&mutex, count), asio::use_future);
    auto second = asio::co_spawn(pool, lock_repeatedly(&mutex, count), asio::use_future);
    first.get();
    second.get();
  }
  state.SetItemsProcessed(state.iterations() * 2 * count);
}
BENCHMARK(BM_MutexContended)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
