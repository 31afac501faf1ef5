#include "models/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "models/message_records.h"
#include "mtproto/check.h"

namespace models {
namespace {

// What the command line printed before the page wrote its own text: the tree of generic values,
// dumped as app::print_json dumps it.
std::string tree_text(const MessagePage& page, JsonWriter::Layout layout) {
  return page.serialize().dump(layout == JsonWriter::Layout::Pretty ? 2 : -1, ' ', false,
                               nlohmann::json::error_handler_t::replace);
}

std::string written_text(const MessagePage& page, JsonWriter::Layout layout) {
  std::string out;
  JsonWriter writer(out, layout);
  page.write_json(writer);
  return out;
}

void expect_same_text(const MessagePage& page, const std::string& label) {
  for (const auto layout : {JsonWriter::Layout::Compact, JsonWriter::Layout::Pretty}) {
    EXPECT_EQ(written_text(page, layout), tree_text(page, layout))
        << label << (layout == JsonWriter::Layout::Pretty ? " (pretty)" : " (compact)");
  }
}

std::string every_control_character() {
  std::string text;
  for (int byte = 0; byte < 0x20; ++byte) text.push_back(static_cast<char>(byte));
  return text + "\x7F";
}

MessagePage written_page(std::vector<MessageRecord> messages) {
  MessagePage page;
  page.chat = {"user:42", "Alice", std::nullopt, "user", std::nullopt};
  page.since = "2024-04-01T00:00:00Z";
  page.until = "2024-05-01T00:00:00Z";
  page.messages = std::move(messages);
  return page;
}

MessageRecord every_field_message() {
  MessageRecord message;
  message.id = std::numeric_limits<std::int32_t>::max();
  message.date = "2024-05-01T10:00:00Z";
  message.sender = SenderSummary{"channel:7", "Team", "team"};
  message.outgoing = true;
  message.text = "hello";
  message.reply_to_message_id = std::numeric_limits<std::int32_t>::min();
  message.edited_at = "2024-05-01T10:05:00Z";
  message.grouped_id = "9007199254740993";
  message.media = {
      MediaAsset{.asset_id = "asset.a",
                 .kind = "video",
                 .mime_type = "video/mp4",
                 .file_name = "clip.mp4",
                 .size_bytes = std::numeric_limits<std::uint64_t>::max(),
                 .width = std::numeric_limits<std::uint32_t>::max(),
                 .height = 0,
                 .duration_seconds = 12.5},
      MediaAsset{.asset_id = "asset.b", .kind = "photo"},
  };
  message.service_action = "pinned a message";
  return message;
}

TEST(JsonWriter, WritesThePageAsTheTreeOfValuesPrintsIt) {
  struct Case {
    std::string label;
    MessagePage page;
  };
  std::vector<Case> cases;
  cases.push_back({"empty page", written_page({})});
  cases.push_back({"every field set", written_page({every_field_message(), MessageRecord{}})});
  {
    MessagePage page = written_page({every_field_message()});
    page.unread_snapshot = UnreadSnapshot{-1, std::numeric_limits<std::int32_t>::max(), 0, true};
    page.read_through_message_id = 12;
    page.next_cursor = "messages.abc";
    page.complete = true;
    page.chat.unread_count = std::numeric_limits<std::int32_t>::min();
    page.chat.username = "alice";
    cases.push_back({"snapshot, receipt and cursor", page});
  }
  {
    MessageRecord message;
    message.text = every_control_character() + "\"quoted\" back\\slash /slash";
    message.sender = SenderSummary{"user:1", std::nullopt, std::nullopt};
    cases.push_back({"control characters and escapes", written_page({message})});
  }
  {
    MessageRecord message;
    message.text = "Привет, 世界! \xF0\x9F\x98\x80 \xE2\x80\xA8 \xEF\xBB\xBF \xC2\x85";
    MessagePage page = written_page({message});
    page.chat.name = "Ünïcödé \xF4\x8F\xBF\xBF";
    cases.push_back({"valid non-ASCII text", page});
  }
  {
    // Each ill-formed subpart becomes one U+FFFD: a lone continuation byte, a cut sequence,
    // an overlong form, a surrogate, a value past U+10FFFF, bytes never used in UTF-8.
    MessageRecord message;
    message.text =
        "a\x80z \xE2\x82z \xC0\xAFz \xED\xA0\x80z \xF4\x90\x80\x80z \xFE\xFFz \xF0\x9F\x98";
    message.sender = SenderSummary{"user:1", "\xFF", "\xE2\x82"};
    message.media = {
        MediaAsset{.asset_id = "asset.\xC3", .kind = "document", .file_name = "\x01\xC3"}};
    MessagePage page = written_page({message});
    page.chat.name = "\xED\xA0\x80";
    page.next_cursor = "\x9F";
    cases.push_back({"ill-formed UTF-8", page});
  }
  for (const double seconds :
       {0.0, -0.0, 0.1, 1.0, 3.0, 1e20, 1e-7, 123456789.123, 2.5e-320,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    MessageRecord message;
    message.media = {MediaAsset{.asset_id = "a", .kind = "voice", .duration_seconds = seconds}};
    cases.push_back({"duration " + std::to_string(seconds), written_page({message})});
  }
  for (const Case& c : cases) expect_same_text(c.page, c.label);
}

// Random bytes in every text field, ill-formed sequences and control characters included.
TEST(JsonWriter, WritesArbitraryBytesAsTheTreeOfValuesDoes) {
  std::mt19937 random(20261214);
  // Bytes weighted towards the ones that need care: controls, quotes, backslashes, lead and
  // continuation bytes.
  const std::string alphabet = std::string("\x00\x01\x1F\x7F\"\\/ aZ", 10) +
                               "\xC2\xC3\xDF\xE0\xE2\xED\xEF\xF0\xF4\xF5\x80\x82\x9F\xA0\xBF\xFF";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 12);
  const auto random_text = [&] {
    std::string text(length(random), ' ');
    for (char& byte : text) byte = alphabet[pick(random)];
    return text;
  };
  for (int round = 0; round < 500; ++round) {
    MessageRecord message;
    message.text = random_text();
    message.date = random_text();
    message.sender = SenderSummary{random_text(), random_text(), random_text()};
    message.media = {MediaAsset{.asset_id = random_text(), .kind = random_text()}};
    MessagePage page = written_page({message});
    page.chat.name = random_text();
    const std::string label = "round " + std::to_string(round);
    expect_same_text(page, label);
    if (HasFailure()) break;
  }
}

TEST(JsonWriter, KeysOutOfByteOrderAreABrokenInvariant) {
  std::string out;
  JsonWriter writer(out, JsonWriter::Layout::Compact);
  writer.begin_object();
  writer.key("b").null();
  EXPECT_THROW(writer.key("a"), mtproto::BrokenInvariant);
  EXPECT_THROW(writer.key("b"), mtproto::BrokenInvariant);
}

}  // namespace
}  // namespace models
