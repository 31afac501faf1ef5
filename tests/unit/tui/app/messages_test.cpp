// Pages of messages in a chat view: older pages go in front without repeats,
// a newest page replaces the history across a gap and merges with it
// otherwise (noticing deletions), the unread separator finds its message,
// and a read receipt clears the chat's badge.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_test_support.h"
#include "tui/app/durations.h"

namespace tui::app::messages_test {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::Pair;

const Instant kOpened = kT0 + 10s;

response::Messages newest(const std::string& chat_key, std::uint64_t id,
                          std::vector<std::int32_t> ids,
                          std::optional<std::string> cursor = std::nullopt) {
  return response::Messages{chat_key, id, false,
                            message_page(chat_key, std::move(ids), std::move(cursor))};
}

// Reopens the open chat so that a newest page is requested again; returns its ID.
std::uint64_t reload(App& app, Instant now) {
  app.reload_chat(now);
  return effects_of<effect::LoadMessages>(app).at(0).id;
}

TEST(AppMessages, OpeningAChatAsksForItsNewestPage) {
  App app = ready_app({chat("user:1", "Alice", 2)});
  app.open_chat(kOpened);
  const auto loads = effects_of<effect::LoadMessages>(app);
  ASSERT_EQ(loads.size(), 1u);
  models::ReadChatRequest expected;
  expected.chat = "user:1";
  expected.count = 1000000;
  expected.limit = 50;
  EXPECT_EQ(loads[0].request, expected);
  EXPECT_EQ(loads[0].chat_key, "user:1");
  EXPECT_FALSE(loads[0].older);
  const ChatView& view = app.views.at("user:1");
  EXPECT_TRUE(view.loading);
  EXPECT_EQ(view.unread, 2u);
  EXPECT_TRUE(view.jump_to_unread);
  EXPECT_EQ(app.focus, Focus::Pane);
  EXPECT_EQ(app.open_key, "user:1");
}

TEST(AppMessages, OlderPageAddsOnlyMessagesOlderThanTheOldestLoaded) {
  App app = ready_app({chat("user:1", "Alice")});
  ChatView& view = open_with(app, 0, {20, 21, 22}, kOpened, "c1");
  view.wants_older = true;
  app.after_draw(kOpened + 1s);
  const auto older = effects_of<effect::LoadMessages>(app);
  ASSERT_EQ(older.size(), 1u);
  EXPECT_TRUE(older[0].older);
  EXPECT_EQ(older[0].request.cursor, "c1");
  EXPECT_EQ(older[0].request.limit, 100u);
  EXPECT_TRUE(view.loading_older);

  const std::uint64_t version = view.version;
  app.handle_response(response::Messages{"user:1", older[0].id, true,
                                         message_page("user:1", {17, 18, 19, 20, 21}, "c2")},
                      kOpened + 2s);
  EXPECT_THAT(message_ids(view), ElementsAre(17, 18, 19, 20, 21, 22));
  EXPECT_EQ(view.next_cursor, "c2");
  EXPECT_FALSE(view.loading_older);
  EXPECT_EQ(view.version, version + 1);
}

TEST(AppMessages, OlderPageFailureBlocksRetriesForThreeSeconds) {
  App app = ready_app({chat("user:1", "Alice")});
  ChatView& view = open_with(app, 0, {20, 21}, kOpened, "c1");
  view.wants_older = true;
  app.after_draw(kOpened);
  const auto id = effects_of<effect::LoadMessages>(app).at(0).id;
  const Instant failed = kOpened + 1s;
  app.handle_response(response::Messages{"user:1", id, true, Failure{"Timed out"}}, failed);
  EXPECT_EQ(view.older_failed_at, failed);
  ASSERT_EQ(app.toasts.size(), 1u);

  view.wants_older = true;
  app.after_draw(failed + kOlderRetryGap - 1ms);
  EXPECT_TRUE(app.take_effects().empty());
  EXPECT_FALSE(view.wants_older) << "the flag is taken even when nothing is asked";
  view.wants_older = true;
  app.after_draw(failed + kOlderRetryGap);
  EXPECT_EQ(effects_of<effect::LoadMessages>(app).size(), 1u);
}

TEST(AppMessages, NewestPageAcrossAGapReplacesAndScrollsToTheNewest) {
  App app = ready_app({chat("user:1", "Alice")});
  ChatView& view = open_with(app, 0, {1, 2, 3}, kOpened, "old");
  view.max_scroll = 50.0F;
  app.scroll_by(20.0F, kOpened + 1s);
  const Instant now = kOpened + 2s;
  app.handle_response(newest("user:1", reload(app, now), {10, 11}, "new"), now);
  EXPECT_THAT(message_ids(view), ElementsAre(10, 11));
  EXPECT_EQ(view.next_cursor, "new");
  EXPECT_FLOAT_EQ(view.scroll.to(), 0.0F);
  EXPECT_FLOAT_EQ(view.scroll.value(now), 0.0F);
  EXPECT_EQ(view.highlights.at(11), now);
  EXPECT_EQ(view.highlights.at(10), now + kMessageStagger);
}

TEST(AppMessages, OverlappingNewestPageMergesAndDropsDeletedMessages) {
  App app = ready_app({chat("user:1", "Alice")});
  ChatView& view = open_with(app, 0, {1, 2, 3, 4, 5}, kOpened, "older-than-1");
  view.max_scroll = 50.0F;
  app.scroll_by(7.0F, kOpened + 1s);
  view.highlights.clear();
  view.grew_at_bottom = false;

  // 4 was deleted; 6 and 7 are new; the page begins at 3.
  auto page = message_page("user:1", {3, 5, 6, 7}, "older-than-3");
  page.messages[2].text = "edited";  // message 5
  const Instant now = kOpened + 2s;
  app.handle_response(response::Messages{"user:1", reload(app, now), false, page}, now);
  EXPECT_THAT(message_ids(view), ElementsAre(1, 2, 3, 5, 6, 7));
  EXPECT_EQ(view.messages[3].text, "edited");
  EXPECT_EQ(view.next_cursor, "older-than-1") << "the page did not reach below the loaded history";
  EXPECT_FLOAT_EQ(view.scroll.to(), 7.0F) << "a merge keeps the scroll";
  EXPECT_THAT(view.highlights, ElementsAre(Pair(6, now), Pair(7, now)));
  EXPECT_TRUE(view.grew_at_bottom);
  EXPECT_TRUE(view.loaded);
}

TEST(AppMessages, MergedPageReachingOlderTakesItsCursor) {
  App app = ready_app({chat("user:1", "Alice")});
  ChatView& view = open_with(app, 0, {5, 6}, kOpened, "older-than-5");
  view.grew_at_bottom = false;
  const Instant now = kOpened + 2s;
  app.handle_response(newest("user:1", reload(app, now), {3, 4, 5, 6}), now);
  EXPECT_THAT(message_ids(view), ElementsAre(3, 4, 5, 6));
  EXPECT_FALSE(view.next_cursor);
  EXPECT_TRUE(view.complete);
  EXPECT_FALSE(view.grew_at_bottom) << "inserted only below the newest";
}

TEST(AppMessages, UnreadMarkerSkipsOutgoingMessages) {
  struct Case {
    const char* name;
    std::int32_t unread;
    std::vector<bool> outgoing;  // oldest first
    std::optional<std::int32_t> marker;
  };
  const Case cases[] = {
      // Newest five: in, out, in, in, in (from the newest): the 3rd incoming is the 4th newest.
      {"skips outgoing", 3, {false, false, false, false, true, false}, 3},
      {"newest incoming", 1, {false, true, false}, 3},
      {"too few incoming", 4, {false, true, false}, std::nullopt},
      {"nothing unread", 0, {false, false}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app = ready_app({chat("user:1", "Alice", c.unread)});
    app.open_chat(kOpened);
    const auto id = effects_of<effect::LoadMessages>(app).at(0).id;
    models::MessagePage page;
    page.chat = chat("user:1", "Alice", 0);
    for (std::size_t i = c.outgoing.size(); i-- > 0;) {
      page.messages.push_back(message(static_cast<std::int32_t>(i + 1), c.outgoing[i]));
    }
    app.handle_response(response::Messages{"user:1", id, false, page}, kOpened);
    EXPECT_EQ(app.views.at("user:1").unread_marker, c.marker);
  }
}

TEST(AppMessages, UnreadMarkerIsFoundOnceOlderMessagesArrive) {
  App app = ready_app({chat("user:1", "Alice", 3)});
  ChatView& view = open_with(app, 0, {9, 10}, kOpened, "c");
  EXPECT_FALSE(view.unread_marker);
  view.wants_older = true;
  app.after_draw(kOpened);
  const auto id = effects_of<effect::LoadMessages>(app).at(0).id;
  app.handle_response(response::Messages{"user:1", id, true, message_page("user:1", {7, 8})},
                      kOpened + 1s);
  EXPECT_EQ(view.unread_marker, 8);
}

TEST(AppMessages, ReadReceiptClearsTheBadgeInTheListAndTheStash) {
  App app = ready_app({chat("user:1", "Alice", 4), chat("user:2", "Albert")});
  app.focus = Focus::Search;
  type(app, "al", kT0 + 5s);
  ASSERT_TRUE(app.stash);
  app.open_chat(kOpened);
  const auto id = effects_of<effect::LoadMessages>(app).at(0).id;
  auto page = message_page("user:1", {1, 2});
  page.read_through_message_id = 2;
  app.handle_response(response::Messages{"user:1", id, false, page}, kOpened + 1s);
  for (const ChatList* list : {&app.list, &*app.stash}) {
    const ChatEntry& row = list->chats.at(*find_row(*list, "user:1"));
    EXPECT_EQ(row.summary.unread_count, 0);
    EXPECT_EQ(row.badge_from, 4u);
    EXPECT_EQ(row.badge_cleared_at, kOpened + 1s);
  }
  const ChatEntry& other = app.list.chats.at(*find_row(app.list, "user:2"));
  EXPECT_FALSE(other.badge_cleared_at);
}

TEST(AppMessages, FailedNewestPageIsAnErrorUntilMessagesAreLoadedThenAToast) {
  App app = ready_app({chat("user:1", "Alice")});
  app.open_chat(kOpened);
  auto id = effects_of<effect::LoadMessages>(app).at(0).id;
  app.handle_response(response::Messages{"user:1", id, false, Failure{"CHANNEL_PRIVATE"}}, kOpened);
  ChatView& view = app.views.at("user:1");
  EXPECT_EQ(view.error, "CHANNEL_PRIVATE");
  EXPECT_TRUE(app.toasts.empty());

  app.handle_response(newest("user:1", reload(app, kOpened + 1s), {1}), kOpened + 1s);
  EXPECT_FALSE(view.error);
  app.handle_response(
      response::Messages{"user:1", reload(app, kOpened + 2s), false, Failure{"Timed out"}},
      kOpened + 2s);
  EXPECT_FALSE(view.error);
  ASSERT_EQ(app.toasts.size(), 1u);
  EXPECT_EQ(app.toasts[0].text, "Timed out");
}

TEST(AppMessages, PagesForKeptChatsApplyAndForEvictedChatsAreDropped) {
  auto chats = numbered_chats(1, 10);
  App app = ready_app(chats);
  std::vector<effect::LoadMessages> loads;
  for (std::size_t row = 0; row < 9; ++row) {
    select_row(app.list, row, kOpened);
    app.open_chat(kOpened + static_cast<int>(row) * 1s);
    loads.push_back(effects_of<effect::LoadMessages>(app).at(0));
  }
  EXPECT_FALSE(app.views.contains("user:1")) << "the ninth chat drops the first";
  EXPECT_EQ(app.views.size(), 8u);
  EXPECT_EQ(app.recent.front(), "user:2");

  app.handle_response(newest("user:1", loads[0].id, {1, 2}), kOpened + 20s);
  EXPECT_FALSE(app.views.contains("user:1"));
  EXPECT_FALSE(app.pending.contains(loads[0].id));

  app.handle_response(newest("user:2", loads[1].id, {5}), kOpened + 20s);
  EXPECT_THAT(message_ids(app.views.at("user:2")), ElementsAre(5)) << "kept but not open";
}

TEST(AppMessages, ReopeningAKeptChatKeepsItsMessagesAndAsksAgainUnlessLoading) {
  App app = ready_app(numbered_chats(1, 2));
  ChatView& view = open_with(app, 0, {1, 2, 3}, kOpened);
  view.max_scroll = 10.0F;
  app.scroll_by(5.0F, kOpened + 1s);
  select_row(app.list, 1, kOpened + 2s);
  app.open_chat(kOpened + 2s);
  app.take_effects();

  select_row(app.list, 0, kOpened + 3s);
  app.open_chat(kOpened + 3s);
  EXPECT_THAT(message_ids(view), ElementsAre(1, 2, 3));
  EXPECT_FLOAT_EQ(view.scroll.to(), 0.0F);
  EXPECT_EQ(effects_of<effect::LoadMessages>(app).size(), 1u);
  app.open_chat(kOpened + 4s);
  EXPECT_TRUE(effects_of<effect::LoadMessages>(app).empty()) << "still loading";
  EXPECT_THAT(app.recent, ElementsAre("user:2", "user:1"));
}

}  // namespace tui::app::messages_test
