// The App's screens and chat list pages: the pending screen waits for the
// Loading screen's minimum time, pages merge without repeating a chat, a
// replacing page keeps what was shown, and pages of an abandoned list are
// dropped by their generation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_test_support.h"
#include "tui/app/durations.h"

namespace tui::app::chat_pages_test {

using namespace testing;
using ::testing::ElementsAre;

TEST(AppScreens, StartsLoadingWithOneStatusCheck) {
  App app(kT0, false);
  EXPECT_EQ(app.screen, Screen::loading());
  EXPECT_EQ(app.generations, 1u);
  const auto statuses = effects_of<effect::Status>(app);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].id, 1u);
  EXPECT_THAT(app.pending, ElementsAre(1u));
}

TEST(AppScreens, StatusAnswerWaitsForTheLoadingScreensMinimumTime) {
  struct Case {
    const char* name;
    std::chrono::milliseconds answer_at;
    Result<auth::LoginStatus> result;
    Screen expected;
  };
  auth::LoginStatus signed_out;
  const Case cases[] = {
      {"early ready", 200ms, signed_in(), Screen::ready()},
      {"late ready", 2s, signed_in(), Screen::ready()},
      {"not signed in", 200ms, signed_out, Screen::not_signed_in()},
      {"failure", 2s, Failure{"Cannot connect: timed out"},
       Screen::failed("Cannot connect: timed out")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(kT0, true);
    app.take_effects();
    const Instant answered = kT0 + c.answer_at;
    app.handle_response(response::Status{1, c.result}, answered);
    EXPECT_FALSE(app.pending.contains(1));
    if (c.answer_at < kMinLoading) {
      EXPECT_EQ(app.screen, Screen::loading());
      app.tick(kT0 + kMinLoading - 1ms);
      EXPECT_EQ(app.screen, Screen::loading());
      EXPECT_EQ(app.next_wake(answered), answered + kAnimationFrame);
      app.tick(kT0 + kMinLoading);
    }
    EXPECT_EQ(app.screen, c.expected);
    EXPECT_FALSE(app.pending_screen);
  }
}

TEST(AppScreens, ReadyScreenStaggersTheRowsItShows) {
  App app(kT0, true);
  app.take_effects();
  app.handle_response(response::Status{1, signed_in()}, kT0 + 100ms);
  const effect::LoadChats load = only_load_chats(app);
  app.handle_response(response::Chats{load.id, load.generation, chat_page(numbered_chats(1, 20))},
                      kT0 + 300ms);
  app.tick(kT0 + 1300ms);
  ASSERT_EQ(app.screen, Screen::ready());
  EXPECT_EQ(app.ready_at, kT0 + 1300ms);
  EXPECT_EQ(app.list.chats[0].appear_at, kT0 + 1300ms + 150ms);
  EXPECT_EQ(app.list.chats[3].appear_at, kT0 + 1300ms + 150ms + 3 * 22ms);
  EXPECT_EQ(app.list.chats[19].appear_at, kT0 + 1300ms + 150ms + 14 * 22ms);
}

TEST(AppScreens, AuthorizedStatusAsksForTheFirstPageOnce) {
  App app(kT0, true);
  app.take_effects();
  app.handle_response(response::Status{1, signed_in()}, kT0 + 2s);
  const effect::LoadChats load = only_load_chats(app);
  EXPECT_EQ(load, (effect::LoadChats{std::nullopt, 50u, std::nullopt, 2, 0, false}));
  EXPECT_TRUE(app.profile);

  app.retry_status();
  const auto retry = effects_of<effect::Status>(app).at(0).id;
  app.handle_response(response::Status{retry, signed_in()}, kT0 + 3s);
  EXPECT_TRUE(app.take_effects().empty()) << "the first page is still in flight";
}

TEST(AppChatPages, RepeatedChatsAreNotAddedTwiceAndNewRowsAreStaggered) {
  App app = ready_app(numbered_chats(1, 2), "2");
  app.load_chats();
  const effect::LoadChats load = only_load_chats(app);
  EXPECT_EQ(load.cursor, "2");
  auto chats = numbered_chats(2, 18);  // user:2 is already listed
  const Instant now = kT0 + 5s;
  app.handle_response(response::Chats{load.id, load.generation, chat_page(chats)}, now);
  EXPECT_EQ(app.list.chats.size(), 18u);
  EXPECT_EQ(app.list.chats[1].summary.id, "user:2");
  EXPECT_EQ(app.list.chats[2].appear_at, now) << "first new row of the page";
  EXPECT_EQ(app.list.chats[3].appear_at, now + 22ms);
  EXPECT_EQ(app.list.chats[16].appear_at, now + 308ms) << "the 15th new row";
  EXPECT_EQ(app.list.chats[17].appear_at, now + 308ms);
  EXPECT_TRUE(app.list.complete);
  EXPECT_FALSE(app.list.next_cursor);
  EXPECT_EQ(app.list.scanned, 2u + 17u);
  EXPECT_FALSE(app.list.loading);
}

TEST(AppChatPages, ReplacingPageKeepsFadeInsAndTheSelectedChat) {
  App app = ready_app(numbered_chats(1, 5));
  select_row(app.list, 3, kT0 + 3s);  // user:4
  const Instant shown_at = app.list.chats[3].appear_at;
  app.refresh_list();
  const effect::LoadChats load = only_load_chats(app);
  EXPECT_EQ(load.generation, 2u);

  auto chats = numbered_chats(3, 6);  // user:1 and user:2 are gone, user:6 is new
  const Instant now = kT0 + 6s;
  app.handle_response(response::Chats{load.id, load.generation, chat_page(chats)}, now);
  EXPECT_THAT(row_ids(app.list), ElementsAre("user:3", "user:4", "user:5", "user:6"));
  EXPECT_EQ(app.list.chats[1].appear_at, shown_at);
  EXPECT_EQ(app.list.chats[3].appear_at, now);
  EXPECT_EQ(app.list.selected, 1u);
  EXPECT_EQ(app.list.scanned, 4u);
}

TEST(AppChatPages, ReplacingPageWithoutTheSelectedChatSelectsTheFirstRow) {
  App app = ready_app(numbered_chats(1, 5));
  select_row(app.list, 4, kT0 + 3s);
  app.refresh_list();
  const effect::LoadChats load = only_load_chats(app);
  app.handle_response(response::Chats{load.id, load.generation, chat_page(numbered_chats(6, 7))},
                      kT0 + 4s);
  EXPECT_EQ(app.list.selected, 0u);
  EXPECT_EQ(app.list.prev_selected, 4u);
}

TEST(AppChatPages, ExtendingPageClampsTheSelectionOnly) {
  App app = ready_app({}, "0");
  app.list.selected = 7;
  app.load_chats();
  const effect::LoadChats load = only_load_chats(app);
  app.handle_response(response::Chats{load.id, load.generation, chat_page(numbered_chats(1, 3))},
                      kT0 + 4s);
  EXPECT_EQ(app.list.selected, 2u);
  EXPECT_FALSE(app.list.selected_at);
}

TEST(AppChatPages, PageOfAnotherGenerationChangesNothingButPending) {
  App app = ready_app(numbered_chats(1, 3));
  const auto id = app.next_request_id();
  app.handle_response(response::Chats{id, 99, chat_page(numbered_chats(7, 9))}, kT0 + 4s);
  EXPECT_THAT(row_ids(app.list), ElementsAre("user:1", "user:2", "user:3"));
  EXPECT_FALSE(app.pending.contains(id));
  EXPECT_TRUE(app.toasts.empty());
}

TEST(AppChatPages, PageForTheStashedFullListFillsTheStash) {
  App app = ready_app(numbered_chats(1, 3), "3");
  app.load_chats();
  const effect::LoadChats load = only_load_chats(app);
  app.focus = Focus::Search;
  type(app, "Chat", kT0 + 3s);
  ASSERT_TRUE(app.stash);
  app.handle_response(response::Chats{load.id, load.generation, chat_page(numbered_chats(4, 5))},
                      kT0 + 4s);
  EXPECT_EQ(app.stash->chats.size(), 5u);
  EXPECT_FALSE(app.stash->loading);
  EXPECT_EQ(app.list.chats.size(), 3u);
}

TEST(AppChatPages, FailedPageIsRecordedAndShownOnce) {
  App app = ready_app(numbered_chats(1, 3), "3");
  for (int attempt = 0; attempt < 2; ++attempt) {
    app.load_chats();
    const effect::LoadChats load = only_load_chats(app);
    app.handle_response(response::Chats{load.id, load.generation, Failure{"FLOOD_WAIT_3"}},
                        kT0 + 4s + attempt * 1s);
  }
  EXPECT_EQ(app.list.error, "FLOOD_WAIT_3");
  EXPECT_FALSE(app.list.loading);
  ASSERT_EQ(app.toasts.size(), 1u);
  EXPECT_EQ(app.toasts[0].created, kT0 + 5s);
  app.after_draw(kT0 + 6s);
  EXPECT_TRUE(app.take_effects().empty()) << "a failed list waits for a refresh";
}

TEST(AppChatPages, SearchFillsItselfToFortyRows) {
  const struct {
    int rows;
    bool asks_again;
  } cases[] = {{39, true}, {40, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    App app = ready_app(numbered_chats(1, 3));
    app.focus = Focus::Search;
    type(app, "x", kT0 + 3s);
    app.tick(kT0 + 4s);
    const effect::LoadChats search = only_load_chats(app);
    EXPECT_EQ(search.query, "x");
    EXPECT_TRUE(search.search);
    app.handle_response(
        response::Chats{search.id, search.generation, chat_page(numbered_chats(1, c.rows), "c")},
        kT0 + 5s);
    const auto more = effects_of<effect::LoadChats>(app);
    EXPECT_EQ(more.size(), c.asks_again ? 1u : 0u);
  }
}

}  // namespace tui::app::chat_pages_test
