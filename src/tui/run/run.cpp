#include "tui/run/run.h"

#include <asio/this_coro.hpp>
#include <chrono>
#include <optional>
#include <utility>

#include "tui/app/app.h"
#include "tui/input/input.h"
#include "tui/layout/calendar.h"
#include "tui/run/input_thread.h"
#include "tui/run/loop_events.h"
#include "tui/run/pass.h"
#include "tui/run/service_backend.h"
#include "tui/run/tasks.h"
#include "tui/terminal/terminal.h"
#include "tui/view/view.h"

namespace tui {
namespace {

// The state the loop owns besides its sources.
class Loop {
 public:
  Loop(terminal::Terminal& screen, LoopSources& sources, std::shared_ptr<Backend> backend,
       asio::any_io_executor workers, bool true_color)
      : screen_(screen),
        sources_(sources),
        backend_(std::move(backend)),
        tasks_(std::move(workers)),
        app_(anim::Clock::now(), true_color),
        size_(terminal::Terminal::size()),
        frame_(size_.width, size_.height, view::kForeground, view::kBackground) {}

  asio::awaitable<void> run() {
    const StartEffects start = [this](std::vector<app::Effect> effects) {
      tasks_.run(std::move(effects), backend_, sources_.responses());
    };
    for (;;) {
      const anim::Instant now = anim::Clock::now();
      const layout::Calendar calendar = layout::Calendar::local(std::chrono::system_clock::now());
      if (!run_pass(app_, frame_, size_, now, calendar, start)) co_return;
      screen_.draw(frame_);
      if (!handle(co_await poll_loop_events(sources_, wake_time(app_, decoder_, now)))) co_return;
    }
  }

 private:
  void apply(const std::vector<input::Event>& events, anim::Instant now) {
    for (const input::Event& event : events) app_.handle_event(event, now);
  }

  // False when the loop is to end.
  bool handle(LoopEvent event) {
    if (auto* input = std::get_if<loop_event::Input>(&event)) {
      const anim::Instant now = anim::Clock::now();
      apply(decoder_.feed(std::span<const std::uint8_t>(input->bytes), now), now);
    } else if (auto* response = std::get_if<app::Response>(&event)) {
      if (const auto* chats = std::get_if<app::response::Chats>(response);
          chats && tasks_.tracks(chats->id)) {
        tasks_.forget_search();
      }
      app_.handle_response(std::move(*response), anim::Clock::now());
    } else if (std::holds_alternative<loop_event::Resized>(event)) {
      size_ = terminal::Terminal::size();
      screen_.forget_previous();
    } else if (std::holds_alternative<loop_event::WakeUp>(event)) {
      const anim::Instant now = anim::Clock::now();
      apply(decoder_.flush_if_due(now), now);
    } else {
      // The end of input or a terminating signal.
      return false;
    }
    return true;
  }

  terminal::Terminal& screen_;
  LoopSources& sources_;
  std::shared_ptr<Backend> backend_;
  Tasks tasks_;
  app::App app_;
  input::Decoder decoder_;
  terminal::Size size_;
  canvas::Buffer frame_;
};

}  // namespace

asio::awaitable<void> run(BackendFactory make_backend, asio::any_io_executor workers) {
  const terminal::ColorMode mode = terminal::detect_color_mode();
  // Declared before the terminal, so that on every way out the terminal is
  // given back while the terminating signals are still the loop's: one that
  // arrives meanwhile cannot end the process with the terminal still taken.
  LoopSources sources(co_await asio::this_coro::executor);
  std::optional<terminal::Terminal> screen(terminal::Terminal::enter(mode));
  std::shared_ptr<Backend> backend = make_backend();
  // Declared after the terminal, so that on every way out the thread has
  // stopped reading before the terminal is given back to the shell.
  std::optional<InputThread> reader(InputThread::start(sources.input()));
  Loop loop(*screen, sources, std::move(backend), workers, mode == terminal::ColorMode::TrueColor);
  co_await loop.run();
  reader.reset();
  screen.reset();
}

asio::awaitable<void> run(config::Config config, asio::any_io_executor workers) {
  co_await run(
      [&config, &workers] { return std::make_shared<ServiceBackend>(std::move(config), workers); },
      workers);
}

}  // namespace tui
