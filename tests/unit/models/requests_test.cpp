#include "models/requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "models/json_schema.h"
#include "mtproto/error.h"

namespace models {

nlohmann::json load_golden_schema(const std::string& name);

namespace {

enum class Record { ListChats, ReadChat, DownloadMedia };

// Decodes `text` as the MCP layer does: parsed with the JSON reader first.
void decode(Record record, const std::string& text) {
  auto value = nlohmann::json::parse(text);
  switch (record) {
    case Record::ListChats:
      ListChatsRequest::deserialize(std::move(value));
      break;
    case Record::ReadChat:
      ReadChatRequest::deserialize(std::move(value));
      break;
    case Record::DownloadMedia:
      DownloadMediaRequest::deserialize(std::move(value));
      break;
  }
}

struct RefusalCase {
  Record record;
  std::string input;
  std::string message;
};

TEST(RequestDecoding, RefusalsCarryExactTexts) {
  const auto list = Record::ListChats;
  const auto read = Record::ReadChat;
  const auto media = Record::DownloadMedia;
  const RefusalCase cases[] = {
      {list, R"({"foo":1})", "unknown field `foo`, expected one of `query`, `limit`, `cursor`"},
      {read, R"({"chat":"a","x":1})",
       "unknown field `x`, expected one of `chat`, `count`, `unread`, `days`, `since`, `until`, "
       "`limit`, `cursor`"},
      {media, R"({"foo":1})", "unknown field `foo`, expected `asset_id` or `max_bytes`"},
      // The unknown key wins over the missing field; members are visited in byte order.
      {read, R"({"foo":1})",
       "unknown field `foo`, expected one of `chat`, `count`, `unread`, "
       "`days`, `since`, `until`, `limit`, `cursor`"},
      {read, R"({"zeta":1,"chat":5})", "invalid type: integer `5`, expected a string"},
      {read, R"({"count":"x","chat":5})", "invalid type: integer `5`, expected a string"},
      {read, "{}", "missing field `chat`"},
      {read, R"({"count":3})", "missing field `chat`"},
      {media, "{}", "missing field `asset_id`"},
      {list, R"({"limit":-1})", "invalid value: integer `-1`, expected usize"},
      {list, R"({"limit":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected usize"},
      {list, R"({"limit":10.0})", "invalid type: floating point `10.0`, expected usize"},
      {list, R"({"limit":1e2})", "invalid type: floating point `100.0`, expected usize"},
      {list, R"({"limit":1.5e-7})", "invalid type: floating point `0.00000015`, expected usize"},
      {list, R"({"limit":123.456})", "invalid type: floating point `123.456`, expected usize"},
      {list, R"({"limit":1e21})",
       "invalid type: floating point `1000000000000000000000.0`, expected usize"},
      {list, R"({"limit":-0.0})", "invalid type: floating point `-0.0`, expected usize"},
      {list, R"({"limit":"10"})", R"(invalid type: string "10", expected usize)"},
      {list, R"({"limit":true})", "invalid type: boolean `true`, expected usize"},
      {list, R"({"query":5})", "invalid type: integer `5`, expected a string"},
      {list, R"({"query":[]})", "invalid type: sequence, expected a string"},
      {list, R"({"query":{}})", "invalid type: map, expected a string"},
      {list, R"({"cursor":false})", "invalid type: boolean `false`, expected a string"},
      {read, R"({"chat":"a","count":10.0})", "invalid type: floating point `10.0`, expected usize"},
      {read, R"({"chat":"a","count":"10"})", R"(invalid type: string "10", expected usize)"},
      {read, R"({"chat":"a","days":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {read, R"({"chat":"a","days":-5})", "invalid value: integer `-5`, expected u32"},
      {read, R"({"chat":"a","unread":null})", "invalid type: null, expected a boolean"},
      {read, R"({"chat":"a","unread":1})", "invalid type: integer `1`, expected a boolean"},
      {read, R"({"chat":null})", "invalid type: null, expected a string"},
      {read, R"({"chat":"a","count":"x\ty\"\\\u0001\u0085é"})",
       R"(invalid type: string "x\ty\"\\\u{1}\u{85}é", expected usize)"},
      {media, R"({"asset_id":"a","max_bytes":-1})", "invalid value: integer `-1`, expected u64"},
      {media, R"({"asset_id":"a","max_bytes":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {list, "null", "invalid type: null, expected struct ListChatsRequest"},
      {read, R"("user:1")", R"(invalid type: string "user:1", expected struct ReadChatRequest)"},
      {media, "7", "invalid type: integer `7`, expected struct DownloadMediaRequest"},
      {media, "true", "invalid type: boolean `true`, expected struct DownloadMediaRequest"},
      {list, "[]", "invalid length 0, expected struct ListChatsRequest with 3 elements"},
      {read, R"(["a"])", "invalid length 1, expected struct ReadChatRequest with 8 elements"},
      {media, R"(["a"])", "invalid length 1, expected struct DownloadMediaRequest with 2 elements"},
      {list, "[null,null,null,null]", "invalid length 4, expected fewer elements in array"},
      {media, R"(["a",null,1])", "invalid length 3, expected fewer elements in array"},
      // Elements are decoded in order before the length is judged.
      {list, "[1]", "invalid type: integer `1`, expected a string"},
      {read, R"(["a",null,false,null,null,null,null,null,"extra"])",
       "invalid length 9, expected fewer elements in array"},
      {read, R"(["a",null,null])", "invalid type: null, expected a boolean"},
  };
  for (const auto& c : cases) {
    try {
      decode(c.record, c.input);
      ADD_FAILURE() << "decoded: " << c.input;
    } catch (const mtproto::Error& error) {
      EXPECT_EQ(error.joined(), c.message) << c.input;
    }
  }
}

TEST(RequestDecoding, ListChatsFieldsAndNulls) {
  EXPECT_EQ(ListChatsRequest::deserialize(nlohmann::json::object()), ListChatsRequest{});
  EXPECT_EQ(ListChatsRequest::deserialize(
                nlohmann::json::parse(R"({"query":null,"limit":0,"cursor":"chats.x"})")),
            (ListChatsRequest{std::nullopt, 0, "chats.x"}));
  EXPECT_EQ(ListChatsRequest::deserialize(nlohmann::json::parse(R"(["q",500,null])")),
            (ListChatsRequest{"q", 500, std::nullopt}));
  EXPECT_EQ(
      ListChatsRequest::deserialize(nlohmann::json::parse(R"({"limit":18446744073709551615})")),
      (ListChatsRequest{std::nullopt, UINT64_MAX, std::nullopt}));
  EXPECT_EQ(ListChatsRequest::deserialize(nlohmann::json::parse(R"({"limit":-0})")).limit, 0u);
}

TEST(RequestDecoding, ReadChatFieldsDefaultsAndRanges) {
  const auto minimal = ReadChatRequest::deserialize(nlohmann::json::parse(R"({"chat":"user:1"})"));
  EXPECT_EQ(minimal, ReadChatRequest{.chat = "user:1"});
  EXPECT_FALSE(minimal.unread);

  const auto full = ReadChatRequest::deserialize(nlohmann::json::parse(
      R"({"chat":"@a","count":1000001,"unread":true,"days":4294967295,"since":"2024-01-01",)"
      R"("until":null,"limit":0,"cursor":"messages.x"})"));
  EXPECT_EQ(full, (ReadChatRequest{"@a", 1000001, true, 4294967295u, "2024-01-01", std::nullopt, 0,
                                   "messages.x"}));

  const auto positional = ReadChatRequest::deserialize(
      nlohmann::json::parse(R"(["c",null,false,36501,null,"2024-02-01",2,null])"));
  EXPECT_EQ(positional, (ReadChatRequest{"c", std::nullopt, false, 36501u, std::nullopt,
                                         "2024-02-01", 2, std::nullopt}));

  // The JSON reader keeps the last of two equal keys; decoding sees one.
  EXPECT_EQ(ReadChatRequest::deserialize(nlohmann::json::parse(R"({"chat":"a","chat":"b"})")).chat,
            "b");
}

TEST(RequestDecoding, DownloadMediaFullRange) {
  EXPECT_EQ(DownloadMediaRequest::deserialize(nlohmann::json::parse(
                R"({"asset_id":"asset.x","max_bytes":18446744073709551615})")),
            (DownloadMediaRequest{"asset.x", UINT64_MAX}));
  EXPECT_EQ(DownloadMediaRequest::deserialize(nlohmann::json::parse(R"(["asset.x",null])")),
            (DownloadMediaRequest{"asset.x", std::nullopt}));
}

TEST(RequestSchemas, InputDocumentsMatchGoldenFiles) {
  EXPECT_EQ(root_schema<ListChatsRequest>(), load_golden_schema("ListChatsRequest"));
  EXPECT_EQ(root_schema<ReadChatRequest>(), load_golden_schema("ReadChatRequest"));
  EXPECT_EQ(root_schema<DownloadMediaRequest>(), load_golden_schema("DownloadMediaRequest"));
}

TEST(RequestSchemas, OutputContractRequiresEveryProperty) {
  SchemaGenerator generator(SchemaContract::Serialize);
  const auto schema = ReadChatRequest::json_schema(generator);
  EXPECT_EQ(schema["required"], nlohmann::json::array({"chat", "count", "unread", "days", "since",
                                                       "until", "limit", "cursor"}));
}

}  // namespace
}  // namespace models
