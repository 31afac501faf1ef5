#include "service/resolve/select_chat.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mtproto/error.h"

namespace service::select_chat_test {
namespace {

models::ChatSummary chat(std::string id, std::string name,
                         std::optional<std::string> username = std::nullopt) {
  return {std::move(id), std::move(name), std::move(username), "user", 2};
}

std::string outcome(std::vector<models::ChatSummary> candidates, std::string_view query) {
  try {
    return select_chat(std::move(candidates), query).id;
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
}

constexpr std::string_view kAmbiguous =
    "Ambiguous chat name; choose a typed chat ID from these candidates: ";

TEST(SelectChat, ExactNameThenExactUsernameThenEverySubstringMatch) {
  const struct {
    const char* what;
    std::vector<models::ChatSummary> candidates;
    std::string query;
    std::string expected;
  } cases[] = {
      {"unique substring", {chat("user:5", "Annabel")}, "anna", "user:5"},
      {"exact name wins over substrings",
       {chat("user:5", "Anna Karenina"), chat("user:6", "ANNA"), chat("user:7", "Hanna")},
       "anna",
       "user:6"},
      {"exact username when no name is exact",
       {chat("user:5", "Anna K", "anna_k"), chat("user:6", "Anna Kay", "Anna_Kay")},
       "anna_kay",
       "user:6"},
      {"an exact name beats an exact username",
       {chat("user:5", "Bob", "x"), chat("user:6", "Robert", "bob")},
       "bob",
       "user:5"},
      {"the same chat twice is one candidate",
       {chat("user:5", "Annabel"), chat("user:5", "Annabel")},
       "anna",
       "user:5"},
      {"nothing", {}, "zed", "No chat matched \"zed\". Search with list_chats or use @username"},
      {"the query is shown quoted and escaped",
       {},
       "a\"b\\c\nd",
       "No chat matched \"a\\\"b\\\\c\\nd\". Search with list_chats or use @username"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.candidates, c.query), c.expected) << c.what;
}

TEST(SelectChat, AmbiguityListsExactMatchesSortedByIdBytes) {
  // Two namesakes and one chat whose name merely contains the query.
  const std::string error = outcome(
      {chat("user:20", "Team"), chat("channel:3", "Dream team"), chat("user:100", "team")}, "team");
  ASSERT_EQ(error.rfind(kAmbiguous, 0), 0u) << error;
  EXPECT_EQ(error.substr(kAmbiguous.size()),
            R"([{"id":"user:100","name":"team","username":null,"kind":"user","unread_count":2},)"
            R"({"id":"user:20","name":"Team","username":null,"kind":"user","unread_count":2}])");
}

TEST(SelectChat, AmbiguityNamesTheFirstTwentyInOrder) {
  std::vector<models::ChatSummary> candidates;
  for (int i = 30; i >= 1; --i) {
    candidates.push_back(chat("chat:" + std::to_string(i), "Ünïcode group " + std::to_string(i)));
  }
  const std::string error = outcome(candidates, "ünïcode");
  ASSERT_EQ(error.rfind(kAmbiguous, 0), 0u) << error;
  const auto listed = nlohmann::json::parse(error.substr(kAmbiguous.size()));
  ASSERT_EQ(listed.size(), 20u);
  // Byte order: chat:1, chat:10, chat:11, ..., chat:19, chat:2, chat:20, chat:21, ...
  EXPECT_EQ(listed[0]["id"], "chat:1");
  EXPECT_EQ(listed[1]["id"], "chat:10");
  EXPECT_EQ(listed[11]["id"], "chat:2");
  EXPECT_EQ(listed[19]["id"], "chat:27");
  EXPECT_EQ(listed[0]["name"], "Ünïcode group 1");
}

}  // namespace
}  // namespace service::select_chat_test
