// Chat resolution by display name in a large account, against the fake data center on
// loopback: a generated account of 5000 dialogs (4800 in the main list), resolving the oldest
// chat's name, which walks the whole list (49 fetches: the pinned dialogs of both folders,
// then 48 pages of 100). Reports the requests per resolution, and the peer-cache writes of one
// walk: every user and chat of its 49 answers, one transaction per answer as the walk writes
// them, and row by row for comparison.
#include <benchmark/benchmark.h>

#include <asio/thread_pool.hpp>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mtproto/store/session_store.h"
#include "mtproto/tl/api/functions/messages_getDialogs.h"
#include "mtproto/tl/api/functions/messages_getPinnedDialogs.h"
#include "mtproto/tl/api/messages_PeerDialogs.h"
#include "service/listing/dialog_answers.h"
#include "service/listing/dialog_offset.h"
#include "service/listing/main_list_answer.h"
#include "service/listing/peer_cache.h"
#include "service/resolve/resolve_chat.h"
#include "service/service.h"
#include "support/fake_dc.h"
#include "support/program/telegram.h"

namespace {

namespace tl = mtproto::tl;

// The oldest dialog of the main list: dialog 4998 (4999 is archived), a broadcast channel.
constexpr const char* kOldestName = "Channel 04999";

nlohmann::json large_account() {
  return {{"self", {{"id", 1000}, {"access_hash", "-7001"}, {"first_name", "Ada"}}},
          {"generate", {{"dialogs", 5000}}}};
}

using test_support::run_on;

// Lends `service`: run_on waits for the coroutine to end.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<service::ResolvedChat> resolve(service::Service& service, std::string name) {
  const service::Service::Locked locked = co_await service.lock();
  const auth::Telegram* telegram = co_await service.client(*locked.state);
  co_return co_await service::resolve_chat(telegram->client(), std::move(name));
}

std::size_t dialog_requests(const test_support::FakeDc& dc) {
  return dc.calls("messages.getDialogs").size() + dc.calls("messages.getPinnedDialogs").size();
}

void BM_ResolveDisplayNameIn5000Dialogs(benchmark::State& state) {
  test_support::FakeDc dc(large_account());
  dc.seed_store(test_support::FakeDc::Keys::Home);
  asio::thread_pool threads(2);
  service::Service service(test_support::config_with_credentials(dc.directory()),
                           threads.get_executor());
  std::size_t requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = dialog_requests(dc);
    state.ResumeTiming();
    const service::ResolvedChat chat = run_on(threads, resolve(service, kOldestName));
    state.PauseTiming();
    if (chat.summary.name != kOldestName) state.SkipWithError("resolved another chat");
    requests += dialog_requests(dc) - before;
    state.ResumeTiming();
  }
  state.counters["dialog_requests_per_resolution"] =
      static_cast<double>(requests) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ResolveDisplayNameIn5000Dialogs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The 49 answers of a whole walk, fetched once.
asio::awaitable<std::vector<service::DialogsAnswer>> walk_answers(mtproto::net::Client client) {
  std::vector<service::DialogsAnswer> answers;
  service::DialogsAnswer pinned;
  for (const std::int32_t folder : {0, 1}) {
    tl::messages_getPinnedDialogs request;
    request.folder_id = folder;
    const auto answer = co_await client.invoke(request);
    const auto& dialogs = static_cast<const tl::messages_peerDialogs&>(*answer);
    pinned.append({dialogs.dialogs, dialogs.messages, dialogs.users, dialogs.chats});
  }
  answers.push_back(pinned);
  service::DialogOffset offset = service::after_pinned(
      {}, service::summarize_dialogs(*client.store(), pinned, {}, service::OffsetTracking::Off)
              .summaries);
  for (bool exhausted = false; !exhausted;) {
    tl::messages_getDialogs request;
    request.exclude_pinned = true;
    request.offset_date = offset.date;
    request.offset_id = offset.message;
    request.offset_peer = service::input_peer(offset);
    request.limit = 100;
    service::MainListAnswer page =
        service::read_main_list_answer(co_await client.invoke(request), 100);
    offset = service::summarize_dialogs(*client.store(), page.answer, offset,
                                        service::OffsetTracking::On)
                 .offset;
    exhausted = page.exhausted;
    answers.push_back(std::move(page.answer));
  }
  co_return answers;
}

// Lends `service`: run_on waits for the coroutine to end.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<std::vector<service::DialogsAnswer>> fetch_walk(service::Service& service) {
  const service::Service::Locked locked = co_await service.lock();
  const auth::Telegram* telegram = co_await service.client(*locked.state);
  co_return co_await walk_answers(telegram->client());
}

class ScratchStore {
 public:
  explicit ScratchStore(const std::filesystem::path& dir) : path_(dir / "scratch.session") {
    std::filesystem::remove(path_);
    std::ofstream(path_).close();
    store_ = mtproto::store::SessionStore::open(path_);
  }
  mtproto::store::SessionStore& operator*() { return *store_; }

 private:
  std::filesystem::path path_;
  std::shared_ptr<mtproto::store::SessionStore> store_;
};

enum class Writes { PerAnswer, PerRow };

void cache_walk(benchmark::State& state, Writes writes) {
  test_support::FakeDc dc(large_account());
  dc.seed_store(test_support::FakeDc::Keys::Home);
  asio::thread_pool threads(2);
  service::Service service(test_support::config_with_credentials(dc.directory()),
                           threads.get_executor());
  const std::vector<service::DialogsAnswer> answers = run_on(threads, fetch_walk(service));
  std::size_t peers = 0;
  for (const auto& answer : answers) peers += answer.users.size() + answer.chats.size();

  for (auto _ : state) {
    state.PauseTiming();
    ScratchStore store(dc.directory());
    state.ResumeTiming();
    for (const auto& answer : answers) {
      if (writes == Writes::PerAnswer) {
        service::cache_peers(*store, answer.users, answer.chats);
        continue;
      }
      for (const auto& user : answer.users) service::cache_peers(*store, {user}, {});
      for (const auto& chat : answer.chats) service::cache_peers(*store, {}, {chat});
    }
  }
  state.counters["answers"] = static_cast<double>(answers.size());
  state.counters["peers_written"] = static_cast<double>(peers);
}

void BM_PeerCacheWritesOfAWalk(benchmark::State& state) { cache_walk(state, Writes::PerAnswer); }
BENCHMARK(BM_PeerCacheWritesOfAWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerCacheWritesOfAWalkRowByRow(benchmark::State& state) {
  cache_walk(state, Writes::PerRow);
}
BENCHMARK(BM_PeerCacheWritesOfAWalkRowByRow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
