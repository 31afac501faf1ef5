#include "service/tokens/tokens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mtproto/utf8.h"
#include "service/media/asset_ref.h"
#include "service/tokens/cursors.h"
#include "text/base64url.h"

namespace service {
namespace {

std::string token_of(std::string_view kind, std::string_view json) {
  return std::string(kind) + "." + text::base64url::encode(json);
}

// The error chain of a refused decode, joined; empty when the token decoded.
template <class Payload>
std::string refusal(std::string_view token, std::string_view kind) {
  try {
    decode_token<Payload>(token, kind);
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "";
}

ChatCursor sample_chat_cursor() {
  ChatCursor cursor;
  cursor.query = "зувра";
  cursor.offset = {true,        {"user:1", "channel:7"},
                   1700000000,  99,
                   "channel:7", std::numeric_limits<std::int64_t>::min()};
  cursor.pending = {{"user:42", "Зувра \"Z\" \\ \n", std::nullopt, "user", std::nullopt},
                    {"chat:5", "Team 🚀", "team", "group", 3}};
  return cursor;
}

MessageCursor sample_message_cursor() {
  MessageCursor cursor;
  cursor.chat_input = "@alice";
  cursor.chat = {"user:42", "Alice", "alice", "user", std::nullopt};
  cursor.days_arg = 4294967295u;
  cursor.since_arg = "2024-01-01";
  cursor.until_arg = "2024-02-01T00:00:00+02:00";
  cursor.since = 1704067200;
  cursor.until = 1706738400;
  cursor.offset_id = 2147483647;
  cursor.count_arg = std::numeric_limits<std::uint64_t>::max();
  cursor.remaining_count = 17;
  cursor.unread = models::UnreadSnapshot{-5, 100, 0, true};
  return cursor;
}

TEST(Tokens, PayloadsRoundTrip) {
  const auto chats = sample_chat_cursor();
  EXPECT_EQ(decode_token<ChatCursor>(encode_token(kChatsTokenKind, chats), kChatsTokenKind), chats);

  ChatCursor fresh;
  fresh.offset.chat = std::nullopt;
  EXPECT_EQ(decode_token<ChatCursor>(encode_token(kChatsTokenKind, fresh), kChatsTokenKind), fresh);

  const auto messages = sample_message_cursor();
  EXPECT_EQ(
      decode_token<MessageCursor>(encode_token(kMessagesTokenKind, messages), kMessagesTokenKind),
      messages);

  MessageCursor bare;
  bare.chat = {"channel:1", "News", std::nullopt, "channel", 0};
  EXPECT_EQ(decode_token<MessageCursor>(encode_token(kMessagesTokenKind, bare), kMessagesTokenKind),
            bare);

  const media::AssetRef asset{1, "user:42", 7, -1};
  EXPECT_EQ(media::AssetRef::decode(asset.encode()), asset);
}

TEST(Tokens, PayloadJsonKeepsDeclarationOrder) {
  const std::string token = encode_token(kChatsTokenKind, sample_chat_cursor());
  ASSERT_EQ(token.substr(0, 6), "chats.");
  EXPECT_EQ(text::base64url::decode(token.substr(6)),
            R"({"v":1,"query":"зувра","offset":{"pinned_loaded":true,)"
            R"("pinned_ids":["user:1","channel:7"],"date":1700000000,"message":99,)"
            R"("chat":"channel:7","access_hash":-9223372036854775808},"pending":[)"
            R"({"id":"user:42","name":"Зувра \"Z\" \\ \n","username":null,"kind":"user",)"
            R"("unread_count":null},{"id":"chat:5","name":"Team 🚀","username":"team",)"
            R"("kind":"group","unread_count":3}],"exhausted":false})");

  const std::string read = encode_token(kMessagesTokenKind, sample_message_cursor());
  EXPECT_EQ(
      text::base64url::decode(read.substr(9)),
      R"({"v":1,"chat_input":"@alice","chat":{"id":"user:42","name":"Alice",)"
      R"("username":"alice","kind":"user","unread_count":null},"days_arg":4294967295,)"
      R"("since_arg":"2024-01-01","until_arg":"2024-02-01T00:00:00+02:00",)"
      R"("since":1704067200,"until":1706738400,"offset_id":2147483647,)"
      R"("count_arg":18446744073709551615,"remaining_count":17,"unread":)"
      R"({"read_inbox_max_id":-5,"top_message_id":100,"unread_count":0,"unread_mark":true}})");
}

TEST(Tokens, AssetTokenHasExactBytesAndIsDeterministic) {
  const media::AssetRef asset{1, "channel:1234567890", 42, 5312345678901234567};
  const std::string expected =
      "asset.eyJ2IjoxLCJjaGF0IjoiY2hhbm5lbDoxMjM0NTY3ODkwIiwibWVzc2FnZSI6NDIsIm1lZGlhIjo1MzEyMzQ1"
      "Njc4OTAxMjM0NTY3fQ";
  EXPECT_EQ(asset.encode(), expected);
  EXPECT_EQ(asset.encode(), asset.encode());
  EXPECT_EQ(media::AssetRef::decode(expected), asset);
}

// The asset text is written without a tree of JSON values; it is still that tree's text, for
// any chat text (decoding lets only typed chat IDs through, encoding takes whatever it holds).
TEST(Tokens, AssetTokenIsTheTextOfItsJsonValues) {
  constexpr auto kInt32 = std::numeric_limits<std::int32_t>();
  constexpr auto kInt64 = std::numeric_limits<std::int64_t>();
  const std::vector<media::AssetRef> refs = {
      {1, "user:42", 7, -1},
      {0, "", 0, 0},
      {255, "channel:1", kInt32.min(), kInt64.min()},
      {1, "chat:5", kInt32.max(), kInt64.max()},
      {1, "quote \" backslash \\ slash / tab \t nl \n \x01 \x1f \x7f \b\f\r", 1, 1},
      {1, "Зувра 🚀 \u2028 \uFEFF", 2, 3},
      {1, "bad \xC3 \xF0\x9F\x98 \xFF \xED\xA0\x80 \xC0\xAF end \xE2\x82", 4, 5},
  };
  for (const auto& ref : refs) {
    const nlohmann::ordered_json values = {{"v", ref.v},
                                           {"chat", mtproto::utf8::repair(ref.chat)},
                                           {"message", ref.message},
                                           {"media", ref.media}};
    EXPECT_EQ(ref.encode(), encode_token_payload(media::kAssetTokenKind, values)) << ref.chat;
  }
}

TEST(Tokens, IllFormedTextIsRepairedSoTheTokenReadsBack) {
  ChatCursor cursor;
  cursor.pending = {{"user:1", "bad \xC3 name", std::nullopt, "user", std::nullopt}};
  const auto decoded =
      decode_token<ChatCursor>(encode_token(kChatsTokenKind, cursor), kChatsTokenKind);
  EXPECT_EQ(decoded.pending.at(0).name, "bad \xEF\xBF\xBD name");
}

// The whole text counts, kind and full stop included.
TEST(Tokens, SizeLimitIsCheckedFirstAndHeldByTheWriter) {
  const std::string too_large(kMaxTokenBytes + 1, 'x');
  EXPECT_EQ(refusal<ChatCursor>(too_large, "chats"), "Continuation or asset token is too large");
  EXPECT_EQ(refusal<ChatCursor>(std::string(kMaxTokenBytes, 'x'), "chats"),
            "Wrong continuation or asset token type");

  // Grow the query until the token is exactly at the limit: it is written and read back.
  ChatCursor cursor;
  const std::size_t base = encode_token(kChatsTokenKind, cursor).size();
  cursor.query.assign((kMaxTokenBytes - base) * 3 / 4, 'q');
  while (encode_token(kChatsTokenKind, cursor).size() < kMaxTokenBytes) cursor.query += 'q';
  const std::string at_limit = encode_token(kChatsTokenKind, cursor);
  ASSERT_EQ(at_limit.size(), kMaxTokenBytes);
  EXPECT_EQ(decode_token<ChatCursor>(at_limit, kChatsTokenKind), cursor);

  // One more byte of payload would give a token no reader accepts: the writer refuses it.
  cursor.query += 'q';
  try {
    encode_token(kChatsTokenKind, cursor);
    ADD_FAILURE() << "an unreadable token was written";
  } catch (const mtproto::Error& error) {
    EXPECT_EQ(error.joined(), "Continuation or asset token would exceed 131072 bytes");
  }
}

TEST(Tokens, KindAndEncodingRefusals) {
  const std::string body = text::base64url::encode(R"({"v":1})");
  const struct {
    std::string token;
    std::string message;
  } cases[] = {
      {"", "Wrong continuation or asset token type"},
      {"chats", "Wrong continuation or asset token type"},
      {" chats." + body, "Wrong continuation or asset token type"},
      {"Chats." + body, "Wrong continuation or asset token type"},
      {"messages." + body, "Wrong continuation or asset token type"},
      {"chatsx" + body, "Wrong continuation or asset token type"},
      {"chats.ab+c", "Invalid continuation or asset token encoding: invalid character at offset 2"},
      {"chats.ab/c", "Invalid continuation or asset token encoding: invalid character at offset 2"},
      {"chats.Zg==", "Invalid continuation or asset token encoding: invalid character at offset 2"},
      {"chats." + body + " ",
       "Invalid continuation or asset token encoding: invalid character "
       "at offset " +
           std::to_string(body.size())},
      {"chats.Zm9vY", "Invalid continuation or asset token encoding: invalid length 5"},
      {"chats.Zh",
       "Invalid continuation or asset token encoding: invalid last character at offset 1"},
      {"chats.",
       "Invalid continuation or asset token data: EOF while parsing a value at line 1 "
       "column 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal<ChatCursor>(c.token, kChatsTokenKind), c.message) << c.token;
  }
}

constexpr std::string_view kOffset =
    R"({"pinned_loaded":false,"pinned_ids":[],"date":0,"message":0,"chat":null,"access_hash":0})";

std::string chat_payload(std::string_view v, std::string_view pending,
                         std::string_view offset = kOffset) {
  return std::string(R"({"v":)") + std::string(v) + R"(,"query":"","offset":)" +
         std::string(offset) + R"(,"pending":)" + std::string(pending) + R"(,"exhausted":false})";
}

constexpr std::string_view kData = "Invalid continuation or asset token data: ";

TEST(Tokens, ChatCursorDataRefusals) {
  const struct {
    std::string json;
    std::string cause;
  } cases[] = {
      {R"({"v":1,"extra":0})",
       "unknown field `extra`, expected one of `v`, `query`, `offset`, `pending`, `exhausted` at "
       "line 1 column 8"},
      {R"({"v":1,"v":1})", "duplicate field `v` at line 1 column 8"},
      {chat_payload("256", "[]"), "invalid value: integer `256`, expected u8 at line 1 column 6"},
      {chat_payload("-1", "[]"), "invalid value: integer `-1`, expected u8 at line 1 column 6"},
      {chat_payload("1.0", "[]"),
       "invalid type: floating point `1.0`, expected u8 at line 1 column 6"},
      {chat_payload("1e0", "[]"),
       "invalid type: floating point `1.0`, expected u8 at line 1 column 6"},
      {chat_payload("null", "[]"), "invalid type: null, expected u8 at line 1 column 6"},
      {chat_payload("\"1\"", "[]"), "invalid type: string \"1\", expected u8 at line 1 column 6"},
      {chat_payload("1", "{}"), "invalid type: map, expected a sequence at line 1 column 127"},
      {chat_payload("1", "[{\"id\":\"user:1\",\"name\":\"a\",\"kind\":\"user\",\"id\":\"x\"}]"),
       "duplicate field `id` at line 1 column 168"},
      {chat_payload("1", "[{\"id\":\"user:1\",\"name\":\"a\",\"kind\":\"user\",\"x\":1,\"x\":2}]"),
       "duplicate field `x` at line 1 column 174"},
      {chat_payload("1", "[{\"id\":\"user:1\",\"kind\":\"user\"}]"),
       "missing field `name` at line 1 column 157"},
      {chat_payload(
           "1",
           "[{\"id\":\"user:1\",\"name\":\"a\",\"kind\":\"user\",\"unread_count\":2147483648}]"),
       "invalid value: integer `2147483648`, expected i32 at line 1 column 183"},
      {chat_payload(
           "1", "[]",
           R"({"pinned_loaded":false,"pinned_ids":[],"date":0,"message":0,"chat":null,"access_hash":0,"x":1})"),
       "unknown field `x`, expected one of `pinned_loaded`, `pinned_ids`, `date`, `message`, "
       "`chat`, `access_hash` at line 1 column 116"},
      {chat_payload(
           "1", "[]",
           R"({"pinned_loaded":false,"pinned_ids":[],"date":0,"message":0,"chat":null,"access_hash":-9223372036854775809})"),
       "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 114"},
      {chat_payload(
           "1", "[]",
           R"({"pinned_loaded":false,"pinned_ids":[],"date":2147483648,"message":0,"chat":null,"access_hash":0})"),
       "invalid value: integer `2147483648`, expected i32 at line 1 column 74"},
      {chat_payload(
           "1", "[]",
           R"({"pinned_loaded":false,"pinned_ids":[null],"date":0,"message":0,"chat":null,"access_hash":0})"),
       "invalid type: null, expected a string at line 1 column 65"},
      {chat_payload("1", "[]", R"({"pinned_loaded":false})"),
       "missing field `pinned_ids` at line 1 column 51"},
      {"[1]", "invalid type: sequence, expected struct ChatCursor at line 1 column 1"},
      {chat_payload("1", "[]") + " {}", "trailing characters at line 1 column 149"},
      {chat_payload("1", "[],"), "key must be a string at line 1 column 130"},
      {R"({"v":1,"query":"a)"
       "\xC3"
       R"("})",
       "invalid unicode code point at line 1 column 18"},
      {R"({"v":1,"query":"\ud800"})", "lone leading surrogate in hex escape at line 1 column 23"},
      {R"({"v":1,"query":"a)"
       "\n"
       R"("})",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 18"},
      {R"({"v":01})", "expected `,` or `}` at line 1 column 7"},
  };
  for (const auto& c : cases) {
    const std::string message =
        refusal<ChatCursor>(token_of(kChatsTokenKind, c.json), kChatsTokenKind);
    EXPECT_EQ(message.substr(0, kData.size()), kData) << c.json;
    EXPECT_EQ(message.substr(std::min(message.size(), kData.size())), c.cause) << c.json;
  }
}

TEST(Tokens, ChatSummaryInsidePayloadSkipsUnknownKeys) {
  const std::string pending =
      R"([{"zeta":[[{"a":null}]],"id":"user:1","name":"a","kind":"user","x":"y"}])";
  const std::string json = " \n" + chat_payload("2", pending) + "\t\r\n ";
  const auto cursor = decode_token<ChatCursor>(token_of(kChatsTokenKind, json), kChatsTokenKind);
  EXPECT_EQ(cursor.v, 2);  // versions are judged by the users of the token
  ASSERT_EQ(cursor.pending.size(), 1u);
  EXPECT_EQ(cursor.pending[0],
            (models::ChatSummary{"user:1", "a", std::nullopt, "user", std::nullopt}));
}

TEST(Tokens, HostileNestingIsRefusedWithoutExhaustingTheStack) {
  const std::string deep(20000, '[');
  const std::string pending = R"([{"id":"user:1","name":"a","kind":"user","x":)" + deep + "]}]";
  const std::string message =
      refusal<ChatCursor>(token_of(kChatsTokenKind, chat_payload("1", pending)), kChatsTokenKind);
  EXPECT_NE(message.find("recursion limit exceeded"), std::string::npos) << message.substr(0, 200);
}

std::string message_payload(std::string_view members) {
  return R"({"v":1,"chat_input":"a","chat":{"id":"user:1","name":"A","kind":"user"},)" +
         std::string(members) + "}";
}

TEST(Tokens, MessageCursorOptionalAndRequiredKeys) {
  const auto cursor = decode_token<MessageCursor>(
      token_of(kMessagesTokenKind, message_payload(R"("since":0,"until":-1,"offset_id":1)")),
      kMessagesTokenKind);
  EXPECT_EQ(cursor.days_arg, std::nullopt);
  EXPECT_EQ(cursor.since_arg, std::nullopt);
  EXPECT_EQ(cursor.until_arg, std::nullopt);
  EXPECT_EQ(cursor.count_arg, std::nullopt);
  EXPECT_EQ(cursor.remaining_count, std::nullopt);
  EXPECT_EQ(cursor.unread, std::nullopt);
  EXPECT_EQ(cursor.until, -1);

  const struct {
    std::string members;
    std::string cause;
  } cases[] = {
      {R"("since":0,"until":1)", "missing field `offset_id`"},
      {R"("since":0,"until":1,"offset_id":1,"unread":{"read_inbox_max_id":1,"top_message_id":1,"unread_count":1,"unread_mark":false,"x":1})",
       "unknown field `x`, expected one of `read_inbox_max_id`, `top_message_id`, `unread_count`, "
       "`unread_mark`"},
      {R"("since":0,"until":1,"offset_id":1,"unread":{"read_inbox_max_id":1})",
       "missing field `top_message_id`"},
      {R"("since":0,"until":1,"offset_id":1,"unread":[])",
       "invalid type: sequence, expected struct UnreadSnapshot"},
      {R"("since":0,"until":1,"offset_id":1,"days_arg":4294967296)",
       "invalid value: integer `4294967296`, expected u32"},
      {R"("since":0,"until":1,"offset_id":1,"count_arg":-1)",
       "invalid value: integer `-1`, expected u64"},
      {R"("since":0.5,"until":1,"offset_id":1)",
       "invalid type: floating point `0.5`, expected i64"},
      {R"("since":0,"until":1,"offset_id":1,"chat":{"id":"user:1","name":"A","kind":"user"})",
       "duplicate field `chat`"},
      {R"("since":0,"until":1,"offset_id":1,"extra":null)",
       "unknown field `extra`, expected one of `v`, `chat_input`, `chat`, `days_arg`, `since_arg`, "
       "`until_arg`, `since`, `until`, `offset_id`, `count_arg`, `remaining_count`, `unread`"},
  };
  for (const auto& c : cases) {
    const std::string message = refusal<MessageCursor>(
        token_of(kMessagesTokenKind, message_payload(c.members)), kMessagesTokenKind);
    EXPECT_EQ(message.substr(0, kData.size()), kData) << c.members;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
  }
}

TEST(Tokens, AssetTokenChecks) {
  const auto asset = [](std::string_view json) { return token_of("asset", json); };
  const struct {
    std::string token;
    std::string message;
  } cases[] = {
      {asset(R"({"v":2,"chat":"user:1","message":1,"media":1})"), "Unsupported asset version"},
      {asset(R"({"v":0,"chat":"user:1","message":1,"media":1})"), "Unsupported asset version"},
      {asset(R"({"v":1,"chat":"alice","message":1,"media":1})"), "Invalid asset chat ID"},
      {asset(R"({"v":1,"chat":"user:x","message":1,"media":1})"),
       "Invalid typed chat ID: expected a positive integer: invalid digit found in string"},
      {asset(R"({"v":1,"chat":"user:0","message":1,"media":1})"),
       "Typed chat ID is outside Telegram's valid range"},
      {asset(R"({"v":1,"chat":"user:1","message":0,"media":1})"), "Invalid asset message ID"},
      {asset(R"({"v":1,"chat":"user:1","message":-3,"media":1})"), "Invalid asset message ID"},
      {asset(R"({"v":256,"chat":"user:1","message":1,"media":1})"),
       "Invalid continuation or asset token data: invalid value: integer `256`, expected u8 at "
       "line 1 column 6"},
      {asset(R"({"v":1,"chat":"user:1","message":1,"media":1,"x":0})"),
       "Invalid continuation or asset token data: unknown field `x`, expected one of `v`, `chat`, "
       "`message`, `media` at line 1 column 46"},
      {asset(R"({"v":1,"chat":"user:1","message":1})"),
       "Invalid continuation or asset token data: missing field `media` at line 1 column 36"},
      {token_of("chats", R"({"v":1,"chat":"user:1","message":1,"media":1})"),
       "Wrong continuation or asset token type"},
  };
  for (const auto& c : cases) {
    try {
      media::AssetRef::decode(c.token);
      ADD_FAILURE() << "accepted: " << c.token;
    } catch (const mtproto::Error& error) {
      EXPECT_EQ(error.joined(), c.message) << c.token;
    }
  }
}

}  // namespace
}  // namespace service
