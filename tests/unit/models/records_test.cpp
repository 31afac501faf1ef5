#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "models/chat_records.h"
#include "models/downloaded_media.h"
#include "models/message_records.h"

namespace models {
namespace {

ChatSummary alice() { return {"user:42", "Alice", std::nullopt, "user", std::nullopt}; }

TEST(ResultRecords, ChatSummaryWritesAbsentUsernameAsNullWithSortedKeys) {
  EXPECT_EQ(alice().serialize().dump(),
            R"({"id":"user:42","kind":"user","name":"Alice","unread_count":null,"username":null})");
  ChatSummary group{"channel:7", "Team", "team", "group", -1};
  EXPECT_EQ(
      group.serialize().dump(),
      R"({"id":"channel:7","kind":"group","name":"Team","unread_count":-1,"username":"team"})");
}

TEST(ResultRecords, ChatPageKeysAndNumbers) {
  ChatPage page;
  page.chats = {alice()};
  page.scanned = 1000;
  EXPECT_EQ(page.serialize().dump(),
            R"({"chats":[{"id":"user:42","kind":"user","name":"Alice","unread_count":null,)"
            R"("username":null}],"complete":false,"next_cursor":null,"scanned":1000,)"
            R"("schema_version":1})");
}

TEST(ResultRecords, MediaAssetWithOnlyRequiredFieldsPrintsSixNulls) {
  MediaAsset asset{.asset_id = "asset.x", .kind = "photo"};
  EXPECT_EQ(asset.serialize().dump(),
            R"({"asset_id":"asset.x","duration_seconds":null,"file_name":null,"height":null,)"
            R"("kind":"photo","mime_type":null,"size_bytes":null,"width":null})");
}

TEST(ResultRecords, DurationIsNullWhenNotFinite) {
  const struct {
    double seconds;
    std::string printed;
  } cases[] = {
      {1.5, "1.5"},
      {0.1, "0.1"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& c : cases) {
    MediaAsset asset{.asset_id = "a", .kind = "voice", .duration_seconds = c.seconds};
    EXPECT_EQ(asset.serialize()["duration_seconds"].dump(), c.printed) << c.seconds;
  }
}

TEST(ResultRecords, MediaAssetKeepsFullUnsignedRanges) {
  MediaAsset asset{.asset_id = "a",
                   .kind = "document",
                   .size_bytes = std::numeric_limits<std::uint64_t>::max(),
                   .width = std::numeric_limits<std::uint32_t>::max()};
  const auto json = asset.serialize();
  EXPECT_EQ(json["size_bytes"].dump(), "18446744073709551615");
  EXPECT_EQ(json["width"].dump(), "4294967295");
}

MessageRecord album_photo() {
  MessageRecord message;
  message.id = 5;
  message.date = "2024-05-01T10:00:00Z";
  message.sender = SenderSummary{"user:42", "Alice", std::nullopt};
  message.text = "hi";
  message.grouped_id = "9007199254740993";
  message.media = {MediaAsset{.asset_id = "asset.x", .kind = "photo"}};
  return message;
}

TEST(ResultRecords, MessageRecordKeepsGroupIdAsText) {
  EXPECT_EQ(album_photo().serialize().dump(),
            R"({"date":"2024-05-01T10:00:00Z","edited_at":null,"grouped_id":"9007199254740993",)"
            R"("id":5,"media":[{"asset_id":"asset.x","duration_seconds":null,"file_name":null,)"
            R"("height":null,"kind":"photo","mime_type":null,"size_bytes":null,"width":null}],)"
            R"("outgoing":false,"reply_to_message_id":null,"sender":{"id":"user:42",)"
            R"("name":"Alice","username":null},"service_action":null,"text":"hi"})");
}

TEST(ResultRecords, MessageRecordWithoutSenderWritesNull) {
  MessageRecord message;
  message.id = -1;
  message.reply_to_message_id = 4;
  const auto json = message.serialize();
  EXPECT_TRUE(json.at("sender").is_null());
  EXPECT_EQ(json.at("reply_to_message_id"), 4);
  EXPECT_EQ(json.at("media"), nlohmann::json::array());
}

MessagePage page_of(std::vector<MessageRecord> messages) {
  MessagePage page;
  page.chat = alice();
  page.since = "2024-04-01T00:00:00Z";
  page.until = "2024-05-01T00:00:00Z";
  page.messages = std::move(messages);
  return page;
}

TEST(ResultRecords, MessagePageLeavesOutAbsentSnapshotAndReceipt) {
  MessagePage page = page_of({});
  page.complete = true;
  EXPECT_EQ(page.serialize().dump(),
            R"({"chat":{"id":"user:42","kind":"user","name":"Alice","unread_count":null,)"
            R"("username":null},"complete":true,"messages":[],"next_cursor":null,)"
            R"("order":"newest_first","schema_version":1,"since":"2024-04-01T00:00:00Z",)"
            R"("until":"2024-05-01T00:00:00Z"})");
}

TEST(ResultRecords, MessagePageWritesPresentSnapshotAndReceiptInSortedPlace) {
  MessagePage page = page_of({});
  page.unread_snapshot = UnreadSnapshot{10, 12, 2, true};
  page.read_through_message_id = 12;
  page.next_cursor = "messages.abc";
  EXPECT_EQ(page.serialize().dump(),
            R"({"chat":{"id":"user:42","kind":"user","name":"Alice","unread_count":null,)"
            R"("username":null},"complete":false,"messages":[],"next_cursor":"messages.abc",)"
            R"("order":"newest_first","read_through_message_id":12,"schema_version":1,)"
            R"("since":"2024-04-01T00:00:00Z","unread_snapshot":{"read_inbox_max_id":10,)"
            R"("top_message_id":12,"unread_count":2,"unread_mark":true},)"
            R"("until":"2024-05-01T00:00:00Z"})");
}

TEST(ResultRecords, DownloadedMediaKeys) {
  DownloadedMedia media{.asset_id = "asset.x",
                        .path = "/data/media/ab.jpg",
                        .mime_type = "image/jpeg",
                        .size_bytes = 2147483648ull,
                        .cached = true};
  EXPECT_EQ(media.serialize().dump(),
            R"({"asset_id":"asset.x","cached":true,"mime_type":"image/jpeg",)"
            R"("path":"/data/media/ab.jpg","schema_version":1,"size_bytes":2147483648})");
}

// Text from Telegram or the file system may be ill-formed; the strict writer must still print.
TEST(ResultRecords, IllFormedTextIsRepairedSoStrictPrintingWorks) {
  MessageRecord message;
  message.text = "bad \xC3 text";
  message.sender = SenderSummary{"user:1", "\xFF", "\xE2\x82"};
  MessagePage page = page_of({message});
  page.chat.name = "\xED\xA0\x80";
  std::string printed;
  ASSERT_NO_THROW(printed = page.serialize().dump());
  EXPECT_NE(printed.find("\"bad \xEF\xBF\xBD text\""), std::string::npos);
  EXPECT_NE(printed.find("\"name\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""), std::string::npos);
  EXPECT_NE(printed.find("\"username\":\"\xEF\xBF\xBD\""), std::string::npos);
}

}  // namespace
}  // namespace models
