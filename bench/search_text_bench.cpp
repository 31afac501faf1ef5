// Cost of matching one dialog page against a search query: chat search normalizes the name (and
// the username when the name misses) of every dialog it scans, up to 5000 per request.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "service/chats/search_text.h"

namespace {

std::vector<models::ChatSummary> dialog_page() {
  std::vector<models::ChatSummary> chats;
  for (int i = 0; i < 100; ++i) {
    models::ChatSummary chat;
    chat.id = "user:" + std::to_string(1000 + i);
    chat.name = i % 2 == 0 ? "Собеседник Номер " + std::to_string(i)
                           : "Project Team " + std::to_string(i) + " \u03a3\u03a3";
    chat.username = "user_" + std::to_string(i);
    chat.kind = "user";
    chats.push_back(std::move(chat));
  }
  return chats;
}

void BM_NormalizeName(benchmark::State& state) {
  const std::string name = "  @Собеседник Номер 42 ";
  for (auto _ : state) benchmark::DoNotOptimize(service::normalize(name));
}
BENCHMARK(BM_NormalizeName);

// A query that misses every name, so each chat costs two normalizations.
void BM_MatchDialogPage(benchmark::State& state) {
  const auto chats = dialog_page();
  const std::string query = service::normalize("Nobody");
  for (auto _ : state) {
    int matches = 0;
    for (const auto& chat : chats) matches += service::chat_matches(chat, query) ? 1 : 0;
    benchmark::DoNotOptimize(matches);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * chats.size()));
}
BENCHMARK(BM_MatchDialogPage);

}  // namespace

BENCHMARK_MAIN();
