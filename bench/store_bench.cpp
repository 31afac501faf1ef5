// The session store's hot paths: a dialog page writing its peers in one
// transaction, and chat resolution looking one peer up.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mtproto/store/session_store.h"

namespace {

using mtproto::store::PeerInfo;
using mtproto::store::SessionStore;

class SessionFile {
 public:
  SessionFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "store_bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    path_ = dir_ / "telegram.session";
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    ::close(fd);
  }
  ~SessionFile() { std::filesystem::remove_all(dir_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

void BM_OpenNewSession(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SessionFile file;
    state.ResumeTiming();
    benchmark::DoNotOptimize(SessionStore::open(file.path()));
  }
}
BENCHMARK(BM_OpenNewSession)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 users and chats of one dialog page, committed together.
void BM_PutDialogPagePeers(benchmark::State& state) {
  SessionFile file;
  auto store = SessionStore::open(file.path());
  std::int64_t next = 1;
  for (auto _ : state) {
    store->transaction([&] {
      for (int i = 0; i < 100; ++i, ++next) store->put_peer(PeerInfo{next, next * 7, std::nullopt});
    });
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PutDialogPagePeers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerLookup(benchmark::State& state) {
  SessionFile file;
  auto store = SessionStore::open(file.path());
  store->transaction([&] {
    for (std::int64_t id = 1; id <= 10000; ++id) store->put_peer(PeerInfo{id, id, std::nullopt});
  });
  std::int64_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->peer(id % 10000 + 1));
    ++id;
  }
}
BENCHMARK(BM_PeerLookup)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
