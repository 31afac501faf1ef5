// The chat search: local filtering on every edit, one remote search after a
// pause in typing, the full list back (and the remote search cancelled) when
// the text is emptied, and the limits of the search box.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_test_support.h"
#include "tui/app/durations.h"
#include "tui/app/search_edit.h"

namespace tui::app::search_test {

using namespace testing;
using ::testing::ElementsAre;
using Kind = input::KeyCode::Kind;

const Instant kTyping = kT0 + 10s;

std::vector<models::ChatSummary> people() {
  auto alice = chat("user:1", "Alice");
  auto bob = chat("user:2", "Bob");
  auto albert = chat("user:3", "Albert");
  albert.username = "al_bert";
  auto carol = chat("user:4", "Carol");
  return {alice, bob, albert, carol};
}

App searching(std::vector<models::ChatSummary> chats) {
  App app = ready_app(std::move(chats));
  app.handle_event(ch('/'), kTyping);
  return app;
}

TEST(AppSearch, EditsFilterAtOnceAndSendOneSearchAfterThePause) {
  App app = searching(people());
  const Instant shown = app.list.chats[2].appear_at;
  // Five edits 100 ms apart.
  const std::string text = "@albe";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Instant at = kTyping + static_cast<int>(i) * 100ms;
    app.handle_event(ch(static_cast<unsigned char>(text[i])), at);
    app.tick(at);
    EXPECT_TRUE(effects_of<effect::LoadChats>(app).empty()) << "edit " << i;
  }
  const Instant last = kTyping + 400ms;
  EXPECT_THAT(row_ids(app.list), ElementsAre("user:3"));
  EXPECT_EQ(app.list.chats[0].appear_at, shown) << "no second fade-in";
  EXPECT_EQ(app.next_wake(last), last + kSpinnerFrame) << "the spinner turns meanwhile";
  EXPECT_EQ(*app.search_edited_at + kSearchDebounce, last + 350ms);

  app.tick(last + 349ms);
  EXPECT_TRUE(app.take_effects().empty());
  app.tick(last + 350ms);
  const effect::LoadChats search = only_load_chats(app);
  EXPECT_EQ(search.query, "@albe");
  EXPECT_TRUE(search.search);
  EXPECT_FALSE(search.cursor);
  EXPECT_EQ(search.generation, app.list.generation);
  EXPECT_FALSE(app.search_edited_at);
}

TEST(AppSearch, FirstMatchIsSelectedAndLaterEditsKeepTheSelectedChat) {
  App app = searching(people());
  type(app, "l", kTyping);
  EXPECT_THAT(row_ids(app.list), ElementsAre("user:1", "user:3", "user:4"));
  EXPECT_EQ(app.list.selected, 0u);
  app.handle_event(plain(Kind::Down), kTyping);
  EXPECT_EQ(app.list.selected, 1u);  // Albert
  type(app, "b", kTyping);
  EXPECT_THAT(row_ids(app.list), ElementsAre("user:3"));
  EXPECT_EQ(app.list.selected, 0u);
  app.handle_event(plain(Kind::Backspace), kTyping);
  EXPECT_EQ(app.list.selected, 1u) << "still on Albert";
}

TEST(AppSearch, RemoteResultsReplaceTheFilteredRowsAndKeepTheSelection) {
  App app = searching(people());
  type(app, "al", kTyping);
  app.handle_event(plain(Kind::Down), kTyping);  // Albert
  app.tick(kTyping + 1s);
  const effect::LoadChats search = only_load_chats(app);
  auto found =
      std::vector{chat("user:9", "Alfred"), chat("user:3", "Albert"), chat("user:1", "Alice")};
  app.handle_response(response::Chats{search.id, search.generation, chat_page(found)},
                      kTyping + 2s);
  EXPECT_THAT(row_ids(app.list), ElementsAre("user:9", "user:3", "user:1"));
  EXPECT_EQ(app.list.selected, 1u);
  EXPECT_FALSE(app.list.search_pending);
  EXPECT_EQ(app.stash->chats.size(), 4u) << "the full list is kept aside";
}

TEST(AppSearch, ResultsOfAnAbandonedQueryAreDropped) {
  App app = searching(people());
  type(app, "a", kTyping);
  app.tick(kTyping + 1s);
  const effect::LoadChats first = only_load_chats(app);
  type(app, "l", kTyping + 2s);
  app.handle_response(
      response::Chats{first.id, first.generation, chat_page({chat("user:8", "Dan")})},
      kTyping + 2500ms);
  EXPECT_THAT(row_ids(app.list), ElementsAre("user:1", "user:3"));
  EXPECT_TRUE(app.list.search_pending);
}

TEST(AppSearch, EmptyingTheTextRestoresTheListAndCancelsTheSearch) {
  App app = searching(people());
  select_row(app.list, 3, kTyping);  // Carol
  type(app, "ca", kTyping);
  EXPECT_THAT(row_ids(app.list), ElementsAre("user:4"));
  app.tick(kTyping + 1s);
  app.take_effects();
  app.handle_event(ctrl('w'), kTyping + 2s);
  EXPECT_FALSE(app.stash);
  EXPECT_EQ(app.list.chats.size(), 4u);
  EXPECT_EQ(app.list.selected, 3u) << "still on Carol";
  EXPECT_EQ(effects_of<effect::CancelChats>(app).size(), 1u);
  EXPECT_FALSE(app.search_edited_at);

  app.handle_event(ctrl('u'), kTyping + 3s);
  EXPECT_TRUE(app.take_effects().empty()) << "emptying an empty search queues nothing";
}

TEST(AppSearch, EscClearsTheTextThenLeavesTheBox) {
  App app = searching(people());
  type(app, "bo", kTyping);
  app.handle_event(plain(Kind::Esc), kTyping);
  EXPECT_EQ(app.search, "");
  EXPECT_EQ(app.focus, Focus::List);
  EXPECT_EQ(app.list.chats.size(), 4u);

  type(app, "/ca", kTyping);
  app.handle_event(plain(Kind::Tab), kTyping);
  EXPECT_EQ(app.search, "ca");
  app.handle_event(plain(Kind::Esc), kTyping);
  EXPECT_EQ(app.search, "") << "Esc on the list clears the search too";
}

TEST(AppSearch, TheBoxHoldsSixtyFourCharacters) {
  App app = searching(people());
  const std::string sixty_four(64, 'x');
  type(app, sixty_four, kTyping);
  const std::uint64_t generation = app.list.generation;
  type(app, "y", kTyping + 1s);
  EXPECT_EQ(app.search, sixty_four);
  EXPECT_EQ(app.list.generation, generation) << "the 65th character is ignored";

  App pasting = searching(people());
  type(pasting, std::string(58, 'x'), kTyping);
  pasting.handle_event(ch(U'é'), kTyping);
  pasting.handle_event(ch(U'ß'), kTyping);
  pasting.handle_event(input::Paste{"ab\tcdef"}, kTyping);
  EXPECT_EQ(pasting.search, std::string(58, 'x') + "éßab c") << "a paste adds only what fits";
}

TEST(AppSearch, PasteGoesIntoTheSearchBoxOnly) {
  App app = ready_app(people());
  app.handle_event(input::Paste{"bob"}, kTyping);
  EXPECT_EQ(app.search, "");
  app.handle_event(ch('/'), kTyping);
  app.handle_event(input::Paste{"bo\nb"}, kTyping);
  EXPECT_EQ(app.search, "bo b");
}

TEST(SearchEdit, RemovingTheLastWordOrCharacter) {
  const struct {
    const char* text;
    const char* without_word;
    const char* without_char;
  } cases[] = {
      {"foo bar  ", "foo ", "foo bar "},         {"foo", "", "fo"}, {"", "", ""},
      {"a\u00A0b\u3000", "a\u00A0", "a\u00A0b"},  // no-break and ideographic spaces
      {"héllo wörld", "héllo ", "héllo wörl"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(without_last_word(c.text), c.without_word) << c.text;
    EXPECT_EQ(without_last_char(c.text), c.without_char) << c.text;
  }
  EXPECT_EQ(append_within("ab", "cdé", 4), "abcd");
  EXPECT_EQ(append_within("ééé", "éx", 4), "éééé");
}

}  // namespace tui::app::search_test
