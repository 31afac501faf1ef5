#include "tui/run/pass.h"

#include <optional>

#include "tui/view/view.h"

namespace tui {

bool run_pass(app::App& app, canvas::Buffer& frame, terminal::Size size, anim::Instant now,
              const layout::Calendar& calendar, const StartEffects& start) {
  app.tick(now);
  start(app.take_effects());
  if (app.quit) return false;
  frame.reset(size.width, size.height, view::kForeground, view::kBackground);
  view::draw(app, frame, now, calendar);
  app.after_draw(now);
  // An older page asked for while drawing starts before the frame is shown.
  start(app.take_effects());
  return true;
}

anim::Instant wake_time(const app::App& app, const input::Decoder& decoder, anim::Instant now) {
  std::optional<anim::Instant> wake = app.next_wake(now);
  if (const auto flush = decoder.flush_deadline(); flush && (!wake || *flush < *wake)) {
    wake = flush;
  }
  return wake.value_or(now + kIdleWait);
}

}  // namespace tui
