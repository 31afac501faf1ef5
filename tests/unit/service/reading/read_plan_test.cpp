// Where a read starts, and the page and continuation it ends with.
#include "service/reading/read_plan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "mtproto/error.h"
#include "service/reading/page_receipt.h"
#include "service/tokens/tokens.h"

namespace service::read_plan_test {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

const auto kFirstNow = system_clock::time_point(seconds(1700000000));
// A continued page may come much later; its window stays the first page's.
const auto kLaterNow = system_clock::time_point(seconds(1800000000));
const models::UnreadSnapshot kState{100, 105, 4, true};

ResolvedChat bob() { return {{"user:42", "Bob", "bob", "user", 3}, ChatAccess{42, 8042}}; }

CheckedRead checked(models::ReadChatRequest request, system_clock::time_point now = kFirstNow) {
  return check_read_request(std::move(request), now);
}

models::ReadChatRequest read_request(std::optional<std::uint64_t> count, bool unread,
                                     std::optional<std::uint64_t> limit = {}) {
  models::ReadChatRequest request;
  request.chat = " user:42 ";
  request.count = count;
  request.unread = unread;
  request.limit = limit;
  return request;
}

TEST(PlanRead, AFirstPageTakesTheWindowNowAndTheSnapshotOnlyWhenUnread) {
  const ReadPlan counted = plan_read(checked(read_request(100, false)), bob(), kState, kLaterNow);
  EXPECT_EQ(counted.rules.window, (DateWindow{0, 1800000000}));
  EXPECT_EQ(counted.rules.remaining_count, 100u);
  EXPECT_EQ(counted.rules.unread, std::nullopt);
  EXPECT_EQ(counted.rules.capacity, 100u);
  EXPECT_EQ(counted.first_offset_id, 0);

  const ReadPlan unread = plan_read(checked(read_request({}, true, 20)), bob(), kState, kFirstNow);
  EXPECT_EQ(unread.rules.unread, kState);
  EXPECT_EQ(unread.rules.remaining_count, std::nullopt);
  EXPECT_EQ(unread.rules.capacity, 20u);
  EXPECT_EQ(unread.first_offset_id, 106);

  models::UnreadSnapshot last_id = kState;
  last_id.top_message_id = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(plan_read(checked(read_request({}, true)), bob(), last_id, kFirstNow).first_offset_id,
            0);
}

MessageCursor cursor_for_count_30() {
  MessageCursor cursor;
  cursor.chat_input = "user:42";
  cursor.chat = {"user:0042", "Bob", "bob", "user", 3};
  cursor.since = 1000;
  cursor.until = 1700000000;
  cursor.offset_id = 77;
  cursor.count_arg = 30;
  cursor.remaining_count = 12;
  return cursor;
}

TEST(PlanRead, AContinuedPageGoesOnFromItsCursor) {
  models::ReadChatRequest request = read_request(30, false, 50);
  request.cursor = encode_token(kMessagesTokenKind, cursor_for_count_30());
  const ReadPlan plan = plan_read(checked(request, kLaterNow), bob(), kState, kLaterNow);
  EXPECT_EQ(plan.rules.window, (DateWindow{1000, 1700000000}));
  EXPECT_EQ(plan.rules.remaining_count, 12u);
  EXPECT_EQ(plan.rules.capacity, 12u);  // the remaining count is smaller than the page
  EXPECT_EQ(plan.rules.unread, std::nullopt);
  EXPECT_EQ(plan.first_offset_id, 77);
}

TEST(ContinuedChat, TheTypedChatIdIsWrittenTheOneWay) {
  const struct {
    std::string_view in_token;
    std::string_view written;
  } cases[] = {
      {"user:0042", "user:42"},
      {"chat:+7", "chat:7"},
      {"channel:00100", "channel:100"},
      {"user:42", "user:42"},
  };
  for (const auto& c : cases) {
    MessageCursor cursor = cursor_for_count_30();
    cursor.chat.id = c.in_token;
    const models::ChatSummary summary = continued_chat(cursor);
    EXPECT_EQ(summary.id, c.written);
    EXPECT_EQ(summary.name, "Bob");
    EXPECT_EQ(summary.unread_count, 3);
  }
}

models::MessageRecord record(std::int32_t id) {
  models::MessageRecord record;
  record.id = id;
  return record;
}

// A walk of `taken` messages in the window, the last of them with `last_id`, that stops with
// the page full when `more` is true.
HistoryWalk walked(const WalkRules& rules, std::size_t taken, std::int32_t last_id, bool more) {
  HistoryWalk walk(rules);
  for (std::size_t i = 0; i < taken; ++i) {
    walk.wants_message();
    walk.inspect(
        {static_cast<std::int32_t>(last_id + taken - 1 - i), rules.window.since, false, false});
  }
  if (more) {
    walk.wants_message();
    walk.inspect({last_id - 1, rules.window.since, false, false});
  } else {
    walk.history_ended();
  }
  return walk;
}

TEST(MakePage, ACompletePageHasNoCursor) {
  const ReadPlan plan = plan_read(checked(read_request({}, true)), bob(), kState, kFirstNow);
  const HistoryWalk walk = walked(plan.rules, 2, 104, false);
  const models::MessagePage page = make_page(plan, walk, {record(105), record(104)});
  EXPECT_TRUE(page.complete);
  EXPECT_EQ(page.next_cursor, std::nullopt);
  EXPECT_EQ(page.chat.id, "user:42");
  EXPECT_EQ(page.since, "1970-01-01T00:00:00Z");
  EXPECT_EQ(page.until, "2023-11-14T22:13:20Z");
  EXPECT_EQ(page.order, "newest_first");
  EXPECT_EQ(page.unread_snapshot, kState);
  EXPECT_EQ(page.read_through_message_id, std::nullopt);
  EXPECT_EQ(page.messages.size(), 2u);
}

TEST(MakePage, AnIncompletePageCarriesEverythingTheNextCallNeeds) {
  models::ReadChatRequest request = read_request(30, false, 2);
  request.days = 400;
  request.until = "2023-11-14T22:13:20Z";
  const ReadPlan plan = plan_read(checked(request), bob(), kState, kFirstNow);
  const HistoryWalk walk = walked(plan.rules, 2, 60, true);
  const models::MessagePage page = make_page(plan, walk, {record(61), record(60)});
  EXPECT_FALSE(page.complete);
  EXPECT_EQ(page.unread_snapshot, std::nullopt);
  ASSERT_TRUE(page.next_cursor);

  MessageCursor expected;
  expected.chat_input = "user:42";
  expected.chat = bob().summary;
  expected.days_arg = 400;
  expected.until_arg = "2023-11-14T22:13:20Z";
  expected.since = 1700000000 - 400 * 86400;
  expected.until = 1700000000;
  expected.offset_id = 60;
  expected.count_arg = 30;
  expected.remaining_count = 28;
  EXPECT_EQ(decode_token<MessageCursor>(*page.next_cursor, kMessagesTokenKind), expected);
  // The cursor continues the same request, with any page size.
  request.limit = 200;
  request.cursor = page.next_cursor;
  EXPECT_NO_THROW(checked(request, kLaterNow));
}

TEST(MakePage, AWalkThatMarkedNoPlaceCannotContinue) {
  const ReadPlan plan = plan_read(checked(read_request({}, false)), bob(), kState, kFirstNow);
  HistoryWalk walk(plan.rules);
  while (walk.wants_message()) walk.inspect({0, 0, false, true});
  ASSERT_FALSE(walk.complete());
  try {
    make_page(plan, walk, {});
    FAIL() << "a page was made";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.joined(), "Telegram message history made no progress; retry without cursor");
  }
}

TEST(ReadBoundary, TheGreatestIdOfAPageOfPositiveIds) {
  EXPECT_EQ(read_boundary({record(5), record(9), record(7)}), 9);
  try {
    read_boundary({record(5), record(0)});
    FAIL() << "a boundary was found";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.joined(), "Cannot confirm a message page containing an invalid message ID");
  }
}

}  // namespace
}  // namespace service::read_plan_test
