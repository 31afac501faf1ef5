// When the run loop's wait ends: at the App's next frame or timer, or at the
// decoder's lone-Esc deadline when that comes first, so that an Esc typed
// alone reaches the App 30 ms after its byte with no further input; an hour
// later when neither is due.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "tui/input/input.h"
#include "tui/run/pass.h"
#include "unit/tui/app/app_test_support.h"

namespace tui::wake_time_test {
namespace {

using namespace std::chrono_literals;
using anim::Instant;
using app::App;

const std::string kEsc = "\x1b";

// An idle Ready screen at kNow: nothing in flight, nothing moving.
const Instant kNow = app::testing::kT0 + 60s;

TEST(WakeTime, TheLoneEscDeadlineOrTheAppsWhicheverComesFirst) {
  struct Case {
    const char* name;
    // The input fed to the decoder, and how long before kNow.
    std::string input;
    std::chrono::milliseconds fed_ago;
    std::function<void(App&)> arrange;
    // After kNow.
    std::chrono::milliseconds due;
  };
  const Case cases[] = {
      {"idle, nothing typed", "", 0ms, [](App&) {}, kIdleWait},
      {"idle, a lone ESC just typed", kEsc, 0ms, [](App&) {}, 30ms},
      {"idle, a lone ESC typed 10 ms ago", kEsc, 10ms, [](App&) {}, 20ms},
      {"idle, an unfinished sequence", kEsc + "[1;", 5ms, [](App&) {}, 25ms},
      {"idle, a whole cursor key", kEsc + "[A", 0ms, [](App&) {}, kIdleWait},
      {"idle, ESC inside a paste, which never times out", kEsc + "[200~a" + kEsc, 0ms, [](App&) {},
       kIdleWait},
      {"a frame due before the ESC's deadline", kEsc, 0ms,
       [](App& app) { app.search_edited_at = kNow - 340ms; }, 10ms},
      {"the ESC's deadline before the next frame", kEsc, 10ms,
       [](App& app) { app.next_request_id(); }, 20ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app = app::testing::ready_app(app::testing::numbered_chats(1, 3));
    c.arrange(app);
    input::Decoder decoder;
    // What the bytes make (a whole key) is not the question here.
    (void)decoder.feed(c.input, kNow - c.fed_ago);
    const auto due = wake_time(app, decoder, kNow) - kNow;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(due).count(), c.due.count());
  }
}

}  // namespace
}  // namespace tui::wake_time_test
