// Seeded random payloads: whatever text and numbers a cursor holds, the token written for it
// reads back to the same cursor, and damaged payloads are refused with an error, never a crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <type_traits>

#include "mtproto/utf8.h"
#include "service/tokens/cursors.h"
#include "service/tokens/tokens.h"
#include "text/base64url.h"

namespace service {
namespace {

class RandomPayloads {
 public:
  explicit RandomPayloads(std::uint32_t seed) : engine_(seed) {}

  // Valid UTF-8 rich in what escaping must get right: quotes, backslashes, control characters,
  // DEL, and two- to four-byte characters.
  std::string text() {
    static const std::string pieces[] = {"\"",   "\\",   "\n", "\t",          std::string(1, '\0'),
                                         "\x1F", "\x7F", "a",  "/",           "é",
                                         "Зу",   "€",    "😀",  "\xEF\xBF\xBF"};
    std::string out;
    const auto length = pick(0, 12);
    for (std::uint64_t i = 0; i < length; ++i) out += pieces[pick(0, std::size(pieces) - 1)];
    // Random bytes too, repaired the way the writer repairs them.
    if (pick(0, 3) == 0)
      out += mtproto::utf8::repair(std::string(1, static_cast<char>(pick(0, 255))));
    return out;
  }

  template <class Int>
  Int integer() {
    // Drawn as 64-bit values: the distribution takes no character-sized types.
    using Wide = std::conditional_t<std::is_signed_v<Int>, std::int64_t, std::uint64_t>;
    std::uniform_int_distribution<Wide> any(std::numeric_limits<Int>::min(),
                                            std::numeric_limits<Int>::max());
    // Half of the draws sit on the edges of the range.
    switch (pick(0, 3)) {
      case 0:
        return std::numeric_limits<Int>::min();
      case 1:
        return std::numeric_limits<Int>::max();
      default:
        return static_cast<Int>(any(engine_));
    }
  }

  bool coin() { return pick(0, 1) == 1; }

  models::ChatSummary summary() {
    return {text(), text(), coin() ? std::optional(text()) : std::nullopt, text(),
            coin() ? std::optional(integer<std::int32_t>()) : std::nullopt};
  }

  ChatCursor chat_cursor() {
    ChatCursor cursor;
    cursor.v = integer<std::uint8_t>();
    cursor.query = text();
    cursor.offset.pinned_loaded = coin();
    for (auto n = pick(0, 3); n > 0; --n) cursor.offset.pinned_ids.push_back(text());
    cursor.offset.date = integer<std::int32_t>();
    cursor.offset.message = integer<std::int32_t>();
    if (coin()) cursor.offset.chat = text();
    cursor.offset.access_hash = integer<std::int64_t>();
    for (auto n = pick(0, 4); n > 0; --n) cursor.pending.push_back(summary());
    cursor.exhausted = coin();
    return cursor;
  }

  MessageCursor message_cursor() {
    MessageCursor cursor;
    cursor.v = integer<std::uint8_t>();
    cursor.chat_input = text();
    cursor.chat = summary();
    if (coin()) cursor.days_arg = integer<std::uint32_t>();
    if (coin()) cursor.since_arg = text();
    if (coin()) cursor.until_arg = text();
    cursor.since = integer<std::int64_t>();
    cursor.until = integer<std::int64_t>();
    cursor.offset_id = integer<std::int32_t>();
    if (coin()) cursor.count_arg = integer<std::uint64_t>();
    if (coin()) cursor.remaining_count = integer<std::uint64_t>();
    if (coin()) {
      cursor.unread = models::UnreadSnapshot{integer<std::int32_t>(), integer<std::int32_t>(),
                                             integer<std::int32_t>(), coin()};
    }
    return cursor;
  }

  std::uint64_t pick(std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(engine_);
  }

 private:
  std::mt19937 engine_;
};

TEST(TokensRandom, EveryWrittenCursorReadsBackUnchanged) {
  RandomPayloads random(20240501);
  for (int i = 0; i < 500; ++i) {
    const ChatCursor chats = random.chat_cursor();
    ASSERT_EQ(decode_token<ChatCursor>(encode_token(kChatsTokenKind, chats), kChatsTokenKind),
              chats);
    const MessageCursor messages = random.message_cursor();
    ASSERT_EQ(
        decode_token<MessageCursor>(encode_token(kMessagesTokenKind, messages), kMessagesTokenKind),
        messages);
  }
}

TEST(TokensRandom, DamagedPayloadsFailWithAnErrorOnly) {
  RandomPayloads random(7);
  int refused = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string token = encode_token(kMessagesTokenKind, random.message_cursor());
    std::string json = text::base64url::decode(token.substr(kMessagesTokenKind.size() + 1));
    for (auto edits = random.pick(1, 3); edits > 0 && !json.empty(); --edits) {
      const auto at = random.pick(0, json.size() - 1);
      switch (random.pick(0, 2)) {
        case 0:
          json[at] = static_cast<char>(random.pick(0, 255));
          break;
        case 1:
          json.erase(at, random.pick(1, 8));
          break;
        default:
          json.insert(at, 1, "{}[],:\"\\-0e."[random.pick(0, 11)]);
          break;
      }
    }
    try {
      decode_token<MessageCursor>(
          std::string(kMessagesTokenKind) + "." + text::base64url::encode(json),
          kMessagesTokenKind);
    } catch (const mtproto::Error& error) {
      EXPECT_EQ(error.chain().front(), "Invalid continuation or asset token data");
      ++refused;
    }
  }
  EXPECT_GT(refused, 1500);
}

}  // namespace
}  // namespace service
