// The checks of a read request and of the cursor that continues it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <variant>

#include "mtproto/error.h"
#include "service/reading/read_plan.h"
#include "service/tokens/tokens.h"

namespace service::read_request_test {
namespace {

const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
constexpr std::string_view kMismatch =
    "Message cursor does not match chat/count/unread/date arguments; reuse the original "
    "arguments";

// The page size and trimmed chat of a checked request, or the text of its error.
std::variant<std::pair<std::uint64_t, std::string>, std::string> checked(
    models::ReadChatRequest request) {
  try {
    CheckedRead read = check_read_request(std::move(request), kNow);
    return std::pair{read.page_size, read.chat};
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
}

std::string error_of(models::ReadChatRequest request) {
  const auto outcome = checked(std::move(request));
  const auto* error = std::get_if<std::string>(&outcome);
  return error == nullptr ? "" : *error;
}

models::ReadChatRequest request(std::string chat, std::optional<std::uint64_t> count = {},
                                std::optional<std::uint64_t> limit = {}) {
  models::ReadChatRequest request;
  request.chat = std::move(chat);
  request.count = count;
  request.limit = limit;
  return request;
}

TEST(CheckReadRequest, CountPageSizeAndChatText) {
  using Size = std::pair<std::uint64_t, std::string>;
  const struct {
    models::ReadChatRequest request;
    std::variant<Size, std::string> expected;
  } cases[] = {
      {request("user:42"), Size{50, "user:42"}},
      {request("user:42", 500), Size{200, "user:42"}},
      {request("user:42", 30), Size{30, "user:42"}},
      {request("user:42", 30, 7), Size{7, "user:42"}},
      {request("user:42", 1000000), Size{200, "user:42"}},
      {request("user:42", {}, 200), Size{200, "user:42"}},
      {request("user:42", 0), "count must be between 1 and 1000000"},
      {request("user:42", 1000001), "count must be between 1 and 1000000"},
      {request("user:42", {}, 0), "limit must be between 1 and 200"},
      {request("user:42", {}, 201), "limit must be between 1 and 200"},
      // The count is checked before the page size, the page size before the chat.
      {request("", 0, 0), "count must be between 1 and 1000000"},
      {request("", {}, 0), "limit must be between 1 and 200"},
      {request("  user:42\t\n"), Size{50, "user:42"}},
      // Unicode white space too: an ideographic space and a no-break space.
      {request("\u3000Зувра\u00a0"), Size{50, "Зувра"}},
      {request("   "), "Chat must contain 1..512 bytes"},
      {request(""), "Chat must contain 1..512 bytes"},
      {request(std::string(512, 'x')), Size{50, std::string(512, 'x')}},
      {request(" " + std::string(513, 'x') + " "), "Chat must contain 1..512 bytes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checked(c.request), c.expected)
        << c.request.chat << " " << c.request.count.value_or(0) << " "
        << c.request.limit.value_or(0);
  }
}

TEST(CheckReadRequest, TheWindowIsCheckedBeforeTheCursorAndAfterTheChat) {
  models::ReadChatRequest both = request("user:42");
  both.days = 7;
  both.since = "2023-01-01";
  both.cursor = "chats.e30";
  EXPECT_EQ(error_of(both), "days and since cannot be combined");
  both.chat = " ";
  EXPECT_EQ(error_of(both), "Chat must contain 1..512 bytes");

  models::ReadChatRequest late = request("user:42");
  late.until = "2039-01-01";
  EXPECT_EQ(error_of(late), "Date range must fit Telegram's 1970..2038 timestamp range");

  models::ReadChatRequest wrong_kind = request("user:42");
  wrong_kind.cursor = "chats.e30";
  EXPECT_EQ(error_of(wrong_kind), "Wrong continuation or asset token type");
}

// A cursor that continues request("user:42", 10).
MessageCursor matching_cursor() {
  MessageCursor cursor;
  cursor.chat_input = "user:42";
  cursor.chat = {"user:42", "Bob", std::nullopt, "user", 0};
  cursor.since = 0;
  cursor.until = 1700000000;
  cursor.offset_id = 5;
  cursor.count_arg = 10;
  cursor.remaining_count = 4;
  return cursor;
}

TEST(MessageCursorValidate, EveryRefusalInOrder) {
  using Change = std::function<void(models::ReadChatRequest&, MessageCursor&)>;
  const struct {
    std::string_view name;
    Change change;
    std::string_view expected;
  } cases[] = {
      {"matching", [](auto&, auto&) {}, ""},
      {"another limit", [](auto& r, auto&) { r.limit = 3; }, ""},
      {"the chat trimmed", [](auto& r, auto&) { r.chat = " user:42 "; }, ""},
      {"version 2", [](auto&, auto& c) { c.v = 2; }, kMismatch},
      {"chat spelled otherwise", [](auto& r, auto&) { r.chat = "user:042"; }, kMismatch},
      {"another count", [](auto& r, auto&) { r.count = 11; }, kMismatch},
      {"no count", [](auto& r, auto&) { r.count.reset(); }, kMismatch},
      {"days added", [](auto& r, auto&) { r.days = 3; }, kMismatch},
      {"since added", [](auto& r, auto&) { r.since = "2023-01-01"; }, kMismatch},
      {"until in the cursor only", [](auto&, auto& c) { c.until_arg = "2023-01-01"; }, kMismatch},
      {"unread switched on", [](auto& r, auto&) { r.unread = true; }, kMismatch},
      {"a snapshot without unread", [](auto&, auto& c) { c.unread = models::UnreadSnapshot{}; },
       kMismatch},
      {"offset 0", [](auto&, auto& c) { c.offset_id = 0; }, "Invalid message cursor"},
      {"empty window", [](auto&, auto& c) { c.since = c.until; }, "Invalid message cursor"},
      {"before 1970", [](auto&, auto& c) { c.since = -1; },
       "Message cursor date is outside Telegram's range"},
      {"after 2038", [](auto&, auto& c) { c.until = 2147483648; },
       "Message cursor date is outside Telegram's range"},
      {"count without remaining", [](auto&, auto& c) { c.remaining_count.reset(); },
       "Message cursor count is missing or inconsistent"},
      {"remaining without count",
       [](auto& r, auto& c) {
         r.count.reset();
         c.count_arg.reset();
       },
       "Message cursor count is missing or inconsistent"},
      {"nothing remaining", [](auto&, auto& c) { c.remaining_count = 0; },
       "Invalid remaining message count"},
      {"more remaining than counted", [](auto&, auto& c) { c.remaining_count = 11; },
       "Invalid remaining message count"},
      {"a negative unread state",
       [](auto& r, auto& c) {
         r.unread = true;
         c.unread = models::UnreadSnapshot{0, -1, 0, false};
       },
       "Invalid Telegram unread state"},
      {"no typed chat ID", [](auto&, auto& c) { c.chat.id = "Bob"; },
       "Invalid message cursor chat"},
      {"a typed chat ID out of range", [](auto&, auto& c) { c.chat.id = "user:0"; },
       "Typed chat ID is outside Telegram's valid range"},
  };
  for (const auto& c : cases) {
    models::ReadChatRequest read = request("user:42", 10);
    MessageCursor cursor = matching_cursor();
    c.change(read, cursor);
    read.cursor = encode_token(kMessagesTokenKind, cursor);
    EXPECT_EQ(error_of(read), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace service::read_request_test
