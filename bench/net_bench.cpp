// The connection pool against the fake data center on loopback.
//
// Without arguments (Google Benchmark): a 64 MiB upload.getFile download in 512 KiB
// chunks, with the client's CPU seconds per GiB next to the crypto floor (AES-256-IGE
// decryption plus SHA-256 of the same bytes, which every received message needs: as two
// passes, and as the library's one fused pass) and
// the peak resident memory, which must not grow with the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "app/worker_threads.h"
#include "mtproto/crypto/aes_ige.h"
#include "mtproto/crypto/message_key.h"
#include "mtproto/crypto/random.h"
#include "mtproto/crypto/sha.h"
#include "mtproto/net/client.h"
#include "mtproto/tl/api/InputFileLocation.h"
#include "support/fake_dc.h"

namespace {

using mtproto::Bytes;
using mtproto::net::Client;

constexpr std::int64_t kFileSize = 64 << 20;
constexpr std::int32_t kChunk = 512 << 10;

double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double system_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

double minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

mtproto::net::ConnectionParams bench_params() {
  return mtproto::net::ConnectionParams::with_defaults(1, "vintorak bench", "0.1.0");
}

asio::awaitable<std::int64_t> download_all(Client client) {
  auto location = mtproto::tl::make<mtproto::tl::inputDocumentFileLocation>();
  location->id = 7000;
  mtproto::tl::Ptr<mtproto::tl::InputFileLocation> input = location;
  std::int64_t total = 0;
  for (std::int64_t offset = 0;; offset += kChunk) {
    auto chunk = co_await client.download_chunk(2, input, offset, kChunk);
    total += static_cast<std::int64_t>(chunk.size());
    if (chunk.size() < static_cast<std::size_t>(kChunk)) break;
  }
  co_return total;
}

void BM_Download64MiB(benchmark::State& state) {
  nlohmann::json account = {
      {"home_dc", 2},
      {"dcs", {{{"id", 2}}}},
      {"gzip_threshold", nullptr},
      {"self", {{"id", 1000}, {"access_hash", "-7001"}, {"first_name", "Ada"}}},
      {"files", {{{"location", "document:7000"}, {"dc", 2}, {"size", kFileSize}, {"seed", 1}}}}};
  test_support::FakeDc dc(account);
  // The program's own two workers, so the download is scheduled as in `vintorak media`.
  app::WorkerThreads workers(2);
  workers.start();
  auto pool = mtproto::net::create_pool(
      workers.executor(), dc.seed_store(test_support::FakeDc::Keys::Home), bench_params());
  auto runner = asio::co_spawn(workers.executor(), pool.runner.run(), asio::use_future);
  Client client(pool.handle);

  const double rss_before = peak_rss_mib();
  double cpu = 0;
  double system = 0;
  double faults = 0;
  for (auto _ : state) {
    const double cpu_start = process_cpu_seconds();
    const double system_start = system_cpu_seconds();
    const double faults_start = minor_faults();
    auto done = asio::co_spawn(workers.executor(), download_all(client), asio::use_future);
    try {
      if (done.get() != kFileSize) state.SkipWithError("short download");
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
    cpu += process_cpu_seconds() - cpu_start;
    system += system_cpu_seconds() - system_start;
    faults += minor_faults() - faults_start;
  }
  const double gib = static_cast<double>(state.iterations() * kFileSize) / (1 << 30);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileSize);
  state.counters["client_cpu_s_per_GiB"] = cpu / gib;
  // The kernel's share: loopback TCP and page faults of fresh buffers.
  state.counters["client_system_s_per_GiB"] = system / gib;
  // Fresh pages cost a fault each, which is dear in a virtual machine.
  state.counters["client_page_faults_per_GiB"] = faults / gib;
  state.counters["peak_rss_growth_MiB"] = peak_rss_mib() - rss_before;
  pool.handle.quit();
  runner.get();
  workers.stop();
}
BENCHMARK(BM_Download64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What the client cannot avoid per received byte: AES-256-IGE decryption and the
// SHA-256 of the msg_key check.
void BM_CryptoFloor64MiB(benchmark::State& state) {
  const Bytes key = mtproto::crypto::random_bytes(32), iv = mtproto::crypto::random_bytes(32);
  Bytes chunk = mtproto::crypto::random_bytes(kChunk);
  double cpu = 0;
  for (auto _ : state) {
    const double cpu_start = process_cpu_seconds();
    for (std::int64_t done = 0; done < kFileSize; done += kChunk) {
      mtproto::crypto::aes_ige_decrypt(chunk, mtproto::crypto::AesKey(key.data(), 32),
                                       mtproto::crypto::AesIgeIv(iv.data(), 32));
      benchmark::DoNotOptimize(mtproto::crypto::sha256(chunk));
    }
    cpu += process_cpu_seconds() - cpu_start;
  }
  const double gib = static_cast<double>(state.iterations() * kFileSize) / (1 << 30);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileSize);
  state.counters["cpu_s_per_GiB"] = cpu / gib;
}
BENCHMARK(BM_CryptoFloor64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same work as the library does it: decryption and msg_key hash in one pass where the CPU
// has the instructions for it, the lower and so the stricter of the two floors.
void BM_CryptoFloorFused64MiB(benchmark::State& state) {
  const mtproto::crypto::AuthKey auth_key(mtproto::crypto::random_bytes(256));
  mtproto::crypto::MsgKey msg_key{};
  Bytes chunk = mtproto::crypto::random_bytes(kChunk);
  double cpu = 0;
  for (auto _ : state) {
    const double cpu_start = process_cpu_seconds();
    for (std::int64_t done = 0; done < kFileSize; done += kChunk) {
      benchmark::DoNotOptimize(mtproto::crypto::decrypt_message_data(
          auth_key, msg_key, chunk, mtproto::crypto::Direction::ServerToClient));
    }
    cpu += process_cpu_seconds() - cpu_start;
  }
  const double gib = static_cast<double>(state.iterations() * kFileSize) / (1 << 30);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileSize);
  state.counters["cpu_s_per_GiB"] = cpu / gib;
}
BENCHMARK(BM_CryptoFloorFused64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
