// Drawing the terminal UI: a whole 200 × 60 frame of a group chat with 500
// loaded messages, and the frame after one new message arrives, each drawn
// and encoded for a true-colour terminal. Reports the time per frame and the
// bytes written.
//
//   full_frame             a frame from scratch: layout, drawing, full repaint
//   full_frame_cached      the same frame with the layout already cached
//   new_message/bottom     one new message while the chat shows its newest
//                          messages (the view follows it up)
//   new_message/scrolled   the same while the chat is scrolled up (the view
//                          stays on the same messages)
//
// The new-message frames count the App taking the page, the new layout, the
// drawing and the difference from the previous frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tui/app/app.h"
#include "tui/layout/calendar.h"
#include "tui/terminal/frame.h"
#include "tui/terminal/snapshot.h"
#include "tui/view/view.h"

namespace {

using namespace std::chrono_literals;
using tui::anim::Instant;
using tui::app::App;

constexpr std::uint16_t kWidth = 200;
constexpr std::uint16_t kHeight = 60;
constexpr int kMessages = 500;
const Instant kT0 = Instant{} + 100h;
const std::chrono::year_month_day kToday{std::chrono::year{2024}, std::chrono::May,
                                         std::chrono::day{20}};

tui::layout::Calendar calendar() {
  return tui::layout::Calendar{kToday, [](std::chrono::sys_seconds) { return 2h; }};
}

const char* const kWords[] = {"the",   "meeting", "moved",  "to",       "Thursday", "and",
                              "we",    "need",    "slides", "for",      "review",   "please",
                              "check", "budget",  "notes",  "tomorrow", "deadline", "draft"};

models::MessageRecord message(int id) {
  models::MessageRecord record;
  record.id = id;
  // Seven minutes apart, over about two and a half days up to today.
  const auto at = std::chrono::sys_days{kToday} + 20h - (kMessages + 1 - id) * 7min;
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:00Z", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()));
  record.date = text;
  record.outgoing = id % 4 == 0;
  if (!record.outgoing) {
    const int sender = id % 3;
    record.sender = models::SenderSummary{"user:" + std::to_string(100 + sender),
                                          "Member " + std::to_string(sender), std::nullopt};
  }
  const int words = 3 + (id * 7) % 40;
  for (int w = 0; w < words; ++w) {
    if (w > 0) record.text += ' ';
    record.text += kWords[(id + w * 5) % std::size(kWords)];
  }
  if (id % 10 == 0) record.text += " https://example.org/docs/" + std::to_string(id);
  if (id % 13 == 0) record.text += " @member";
  if (id % 25 == 0) {
    models::MediaAsset photo;
    photo.asset_id = "asset";
    photo.kind = "photo";
    photo.width = 1280;
    photo.height = 720;
    photo.size_bytes = 250000;
    record.media.push_back(photo);
  }
  if (id % 17 == 0) record.reply_to_message_id = id - 5;
  if (id % 31 == 0) record.edited_at = record.date;
  return record;
}

// A page as the service sends it: newest first.
models::MessagePage page_of(int first, int last) {
  models::MessagePage page;
  page.chat.id = "group:7";
  page.chat.name = "Project team";
  page.chat.kind = "group";
  for (int id = last; id >= first; --id) page.messages.push_back(message(id));
  page.next_cursor = "older";
  return page;
}

// An App with the group chat open and its 500 newest messages loaded, drawn
// once so the layout is cached; `scrolled` lines above the newest.
struct Scene {
  App app{kT0, true};
  tui::canvas::Buffer frame{kWidth, kHeight, tui::view::kForeground, tui::view::kBackground};
  Instant now = kT0 + 20s;

  explicit Scene(float scrolled) {
    app.take_effects();
    auth::LoginStatus status;
    status.authorized = true;
    status.name = "Ada";
    app.handle_response(tui::app::response::Status{1, status}, kT0 + 2s);
    const auto load = std::get<tui::app::effect::LoadChats>(app.take_effects().at(0));
    models::ChatPage chats;
    chats.chats.push_back(page_of(1, 1).chat);
    chats.complete = true;
    app.handle_response(tui::app::response::Chats{load.id, load.generation, chats}, kT0 + 2s);
    app.open_chat(kT0 + 3s);
    const auto read = std::get<tui::app::effect::LoadMessages>(app.take_effects().at(0));
    app.handle_response(
        tui::app::response::Messages{read.chat_key, read.id, false, page_of(1, kMessages)},
        kT0 + 3s);
    draw(now - 1s);
    app.scroll_by(scrolled, now - 1s);
    draw(now);
    app.take_effects();
  }

  void draw(Instant at) {
    frame.reset(kWidth, kHeight, tui::view::kForeground, tui::view::kBackground);
    tui::view::draw(app, frame, at, calendar());
  }

  // Takes the newest page after one more message was sent to the chat.
  void receive(models::MessagePage page) {
    app.reload_chat(now);
    const auto read = std::get<tui::app::effect::LoadMessages>(app.take_effects().at(0));
    app.handle_response(
        tui::app::response::Messages{read.chat_key, read.id, false, std::move(page)}, now);
  }
};

void BM_FullFrame(benchmark::State& state, bool cached) {
  Scene scene(0.0F);
  std::string out;
  out.reserve(1 << 20);
  for (auto _ : state) {
    if (!cached) scene.app.open_view()->layout_cache.reset();
    scene.draw(scene.now);
    tui::terminal::encode_frame(nullptr, scene.frame, tui::terminal::ColorMode::TrueColor, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

void BM_NewMessage(benchmark::State& state, float scrolled) {
  const Scene prepared(scrolled);
  const models::MessagePage newest = page_of(kMessages - 48, kMessages + 1);
  tui::terminal::FrameSnapshot shown;
  std::string out;
  out.reserve(1 << 20);
  std::unique_ptr<Scene> scene;
  for (auto _ : state) {
    // A fresh copy of the scene each time, made and dropped untimed.
    state.PauseTiming();
    scene.reset();
    scene = std::make_unique<Scene>(prepared);
    models::MessagePage page = newest;
    shown.assign(scene->frame);
    state.ResumeTiming();
    scene->receive(std::move(page));
    scene->draw(scene->now);
    tui::terminal::encode_frame(&shown, scene->frame, tui::terminal::ColorMode::TrueColor, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

BENCHMARK_CAPTURE(BM_FullFrame, full_frame, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullFrame, full_frame_cached, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewMessage, bottom, 0.0F)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewMessage, scrolled, 40.0F)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
