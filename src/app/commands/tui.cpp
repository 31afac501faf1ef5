#include "app/commands.h"
#include "tui/run/run.h"

namespace app {

namespace {

// Background tasks may still wait in Telegram requests (for up to 45 s) when the terminal UI
// ends: the worker threads stop at once and the tasks are dropped unfinished with the process.
class AbandonWorkersOnExit {
 public:
  explicit AbandonWorkersOnExit(WorkerThreads* workers) : workers_(workers) {}
  AbandonWorkersOnExit(const AbandonWorkersOnExit&) = delete;
  AbandonWorkersOnExit& operator=(const AbandonWorkersOnExit&) = delete;
  ~AbandonWorkersOnExit() { workers_->abandon(); }

 private:
  WorkerThreads* workers_;
};

}  // namespace

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<void> run_tui(config::Config config, const Runtime& runtime) {
  const AbandonWorkersOnExit abandon(runtime.worker_threads);
  co_await tui::run(std::move(config), runtime.workers);
}

}  // namespace app
