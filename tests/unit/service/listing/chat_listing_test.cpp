#include "service/listing/chat_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mtproto/error.h"
#include "service/tokens/tokens.h"

namespace service::chat_listing_test {
namespace {

std::string refusal(const models::ListChatsRequest& request) {
  try {
    check_list_request(request);
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "";
}

models::ChatSummary chat(std::string id, std::string name) {
  return {std::move(id), std::move(name), std::nullopt, "user", 0};
}

std::vector<models::ChatSummary> numbered_chats(std::size_t count, const std::string& name) {
  std::vector<models::ChatSummary> chats;
  for (std::size_t i = 1; i <= count; ++i) chats.push_back(chat("user:" + std::to_string(i), name));
  return chats;
}

std::string chats_token(const ChatCursor& cursor) { return encode_token(kChatsTokenKind, cursor); }

TEST(CheckListRequest, LimitQueryAndCursorRefusals) {
  ChatCursor other_query;
  other_query.query = "bob";
  ChatCursor version_two;
  version_two.v = 2;
  ChatCursor too_many_pending;
  too_many_pending.pending = numbered_chats(1001, "x");
  ChatCursor too_many_pinned;
  too_many_pinned.offset.pinned_ids.assign(1001, "user:1");
  ChatCursor not_a_typed_id;
  not_a_typed_id.offset.chat = "alice";
  ChatCursor out_of_range;
  out_of_range.offset.chat = "chat:0";

  const struct {
    models::ListChatsRequest request;
    std::string error;
  } cases[] = {
      {{{}, 0u, {}}, "limit must be between 1 and 200"},
      {{{}, 201u, {}}, "limit must be between 1 and 200"},
      {{std::string(513, 'a'), {}, {}}, "Chat query must be at most 512 bytes"},
      // Normalized first: the leading at sign and surrounding spaces do not count.
      {{" @" + std::string(513, 'a'), {}, {}}, "Chat query must be at most 512 bytes"},
      {{"alice", {}, chats_token(other_query)}, "Chat cursor does not match this query"},
      {{{}, {}, chats_token(version_two)}, "Chat cursor does not match this query"},
      {{{}, {}, chats_token(too_many_pending)}, "Invalid chat cursor"},
      {{{}, {}, chats_token(too_many_pinned)}, "Invalid chat cursor"},
      {{{}, {}, chats_token(not_a_typed_id)}, "Invalid dialog cursor peer"},
      {{{}, {}, chats_token(out_of_range)}, "Typed chat ID is outside Telegram's valid range"},
      {{{}, {}, "messages.e30"}, "Wrong continuation or asset token type"},
      // The limit is checked before the cursor.
      {{{}, 0u, "junk"}, "limit must be between 1 and 200"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(c.request), c.error) << c.request.cursor.value_or("");
  }
}

TEST(CheckListRequest, DefaultsBoundsAndEquivalentQueries) {
  EXPECT_EQ(check_list_request({}).limit, 50u);
  EXPECT_EQ(check_list_request({{}, 200u, {}}).limit, 200u);
  EXPECT_EQ(check_list_request({{}, 1u, {}}).limit, 1u);
  EXPECT_EQ(check_list_request({std::string(512, 'a'), {}, {}}).cursor.query,
            std::string(512, 'a'));

  const ChatListing fresh = check_list_request({"  @ЗУВРА ", {}, {}});
  EXPECT_EQ(fresh.cursor, (ChatCursor{1, "зувра", {}, {}, false}));

  ChatCursor continued;
  continued.query = "зувра";
  continued.offset = {true, {"user:1"}, 1700000000, 9, "channel:7", -5};
  continued.pending = numbered_chats(1000, "Зувра");
  continued.offset.pinned_ids.assign(1000, "user:1");
  for (const char* spelled : {"зувра", "@Зувра", " ЗУВРА\t", "@@зувра"}) {
    EXPECT_EQ(check_list_request({spelled, 20u, chats_token(continued)}).cursor, continued)
        << spelled;
  }
}

TEST(DrainChatPage, FillsToTheLimitAndCountsEveryInspectedDialog) {
  ChatCursor cursor;
  cursor.query = "an";
  cursor.pending = {chat("user:1", "Ann"), chat("user:2", "Bob"), chat("user:3", "Dan"),
                    chat("user:4", "Jan")};
  std::vector<models::ChatSummary> page;
  std::size_t inspected = 0;
  drain_chat_page(cursor, page, inspected, 2);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[1].id, "user:3");
  EXPECT_EQ(inspected, 3u);
  ASSERT_EQ(cursor.pending.size(), 1u);
  EXPECT_EQ(cursor.pending.front().id, "user:4");

  drain_chat_page(cursor, page, inspected, 10);
  EXPECT_EQ(page.size(), 3u);
  EXPECT_EQ(inspected, 4u);
  EXPECT_TRUE(cursor.pending.empty());
}

TEST(DrainChatPage, StopsAtAThousandInspectedDialogs) {
  ChatCursor cursor;
  cursor.query = "nobody";
  cursor.pending = numbered_chats(1000, "Ann");
  std::vector<models::ChatSummary> page;
  std::size_t inspected = 990;
  drain_chat_page(cursor, page, inspected, 200);
  EXPECT_TRUE(page.empty());
  EXPECT_EQ(inspected, 1000u);
  EXPECT_EQ(cursor.pending.size(), 990u);
  EXPECT_EQ(cursor.pending.front().id, "user:11");
}

TEST(NextPageSize, SearchesTakeFullPagesListingsOnlyWhatIsMissing) {
  ChatCursor listing;
  EXPECT_EQ(next_page_size(listing, 30), 30);
  EXPECT_EQ(next_page_size(listing, 1), 1);
  EXPECT_EQ(next_page_size(listing, 200), 100);
  ChatCursor search;
  search.query = "a";
  EXPECT_EQ(next_page_size(search, 1), 100);
}

TEST(FinishPage, CompleteOnlyWhenExhaustedWithNothingPending) {
  ChatCursor cursor;
  cursor.exhausted = true;
  const models::ChatPage done = finish_page(cursor, {chat("user:1", "Ann")}, 7);
  EXPECT_TRUE(done.complete);
  EXPECT_EQ(done.next_cursor, std::nullopt);
  EXPECT_EQ(done.scanned, 7u);
  EXPECT_EQ(done.chats.size(), 1u);

  cursor.pending = {chat("user:2", "Bob")};
  const models::ChatPage more = finish_page(cursor, {}, 1000);
  EXPECT_FALSE(more.complete);
  ASSERT_TRUE(more.next_cursor);
  EXPECT_EQ(decode_token<ChatCursor>(*more.next_cursor, kChatsTokenKind), cursor);

  cursor.exhausted = false;
  cursor.pending.clear();
  EXPECT_FALSE(finish_page(cursor, {}, 0).complete);
}

}  // namespace
}  // namespace service::chat_listing_test
